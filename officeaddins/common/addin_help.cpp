#include "officeaddins/common/addin_help.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "examples/applet/help_files.h"
#include "officeaddins/common/addin_messages.h"
#include "officeaddins/common/registry_key.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins {

std::string ReadAddinFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFileInformationKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    RegistryKey closer(key);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, kAddinFolderValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ || size == 0) return {};
    std::vector<char> buffer(size);
    if (RegQueryValueExA(key, kAddinFolderValue, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    std::string folder(buffer.data(), std::min<std::size_t>(size, buffer.size()));
    while (!folder.empty() && folder.back() == '\0') folder.pop_back();
    return folder;
}

void OpenAddinHelp(const AddinIdentity& identity) {
    try {
        const std::string folder = ReadAddinFolder();
        if (folder.empty()) return;
        const std::string path = folder + "/" + ToNarrow(identity.helpFile, CP_UTF8);
        applet::OpenHelpPath(nullptr, path, kHelpContents);
    } catch (const std::exception& error) {
        ReportAddinError(identity, error, u"");
    }
}

}  // namespace mv::officeaddins
