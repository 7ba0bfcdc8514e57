// What a registered add-in consists of: the host key's load values, the
// spreadsheet 97 slots and the stop component taken away around the removal
// object's call.

#include <strings.h>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/component_list.h"
#include "addinsetup/operation_rows.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

void CPiloAddinSetupDoc::SetAddinLoadValues(const std::string& parent, const std::string& progID) {
    // Only a key the add-in's own registration made gets the values.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (parent + "\\" + progID).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return;
    }
    const DWORD safe = 0;
    const DWORD behaviour = 3;
    RegSetValueExA(key, "CommandLineSafe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&safe), 4);
    RegSetValueExA(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&behaviour), 4);
    RegCloseKey(key);
}

int CPiloAddinSetupDoc::FindExcel97OpenEntry(std::string& name) const {
    return mv::addinsetup::FindExcel97OpenEntry(AddinFolderPath(installation_.File("Excel97")), name);
}

int CPiloAddinSetupDoc::SuspendStopComponent() {
    stopUnregistered_ = 0;
    std::string path;
    if (!stopDllProgID_.empty() && FindProgIDServer(stopDllProgID_, path)) {
        stopServerPath_ = path;
        UnregisterServer(path);
        stopUnregistered_ = 1;
    }
    return 1;
}

int CPiloAddinSetupDoc::ResumeStopComponent() {
    if (stopUnregistered_ == 1) {
        RegisterServer(stopServerPath_);
        stopUnregistered_ = 0;
    }
    return 1;
}

}  // namespace mv::addinsetup
