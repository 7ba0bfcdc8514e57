// Removing the add-ins: one host version, the whole of an application through
// the removal box, and the rows without a host here.

#include <strings.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/operation_rows.h"
#include "examples/applet/applet_reporter.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT kRegisterFailed = 20008;
constexpr UINT kRegistryNotWritable = 20009;
constexpr UINT kRegistryOpenFailed = 20024;
constexpr UINT kTaroMissing = 20003;
constexpr UINT kComponentFailed = 20022;
constexpr UINT kTaroRightsMissing = 20034;

}  // namespace

void CPiloAddinSetupDoc::SetRemover(std::unique_ptr<OfficeAddinRemover> remover) { remover_ = std::move(remover); }

// The hint function is optional; without one the call does nothing.
void CPiloAddinSetupDoc::UpdateAllViews(int hint) const {
    if (viewHint_) viewHint_(hint);
}

// `unregister` also runs the add-in library's own unregistration; `callOffice` lets the removal
// object clean the host's configuration. Not registered and host running both return 1, so a
// caller that must know whether the add-in has gone has to read the status again, as RemoveAll
// does.
int CPiloAddinSetupDoc::RemoveVersionAddin(Application application, int column, int unregister, int callOffice) {
    const VersionRow row = MakeVersionRow(application, column);
    const DWORD status = detection_.GetVersionStatus(row);
    if (!(status & kAddinRegistered)) return 1;
    if (running_.IsRowRunning(RowRunning(application, column))) return 1;
    const std::string addinProgID = installation_.Value(row.addinProgIDValue);
    // The removal object is used only when the host is there, the caller asks for it and the
    // stored OfficeCall setting has not switched it off.
    if ((status & kHostInstalled) && callOffice && officeCall_) {
        // The stop component is unregistered just for the duration of the remover's call. Each
        // suspend needs its resume, so no return may be placed between the two.
        SuspendStopComponent();
        std::string failure;
        // A failure here is shown only in interactive mode and does not end the removal: the key,
        // the registration and the mark are still dealt with below.
        if (remover_ && FAILED(remover_->Remove(application, waitTime_, addinProgID, failure)) && interactive_ == 1) {
            mv::applet::ShowAppletMessage(failure, mv::applet::kClientErrorCaption,
                                          mv::applet::MB_SYSTEMMODAL | mv::applet::MB_ICONERROR);
        }
        ResumeStopComponent();
    }
    DeleteUserKey(row.addinsKey, addinProgID);
    if (unregister) UnregisterServer(AddinFolderPath(installation_.File(row.name)));
    MarkInstalled(row.name, 0);
    return 1;
}

int CPiloAddinSetupDoc::RemoveWord98Addin() {
    if (!(detection_.GetWord98Status() & kAddinRegistered)) return 1;
    if (running_.IsRowRunning(running_rows::kWord98)) return 1;
    std::string folder = GetProfileString(kApplicationStatusSection, "Word97StartupFolder");
    if (!folder.empty()) {
        if (folder.back() != '/') folder += '/';
        std::error_code ignored;
        // A template that is already gone is not an error for the removal, so the result is
        // ignored.
        std::filesystem::remove(folder + installation_.File("Word98"), ignored);
    }
    MarkInstalled("Word98", 0);
    DeleteProfileValue(kApplicationStatusSection, "Word98AddinFile");
    return 1;
}

// The add-in can be named in two places, an open slot and the manager key, and both are cleared.
// Only the options key is required: if it cannot be opened the row stays marked and the result is
// 0.
int CPiloAddinSetupDoc::RemoveExcel97Addin() {
    if (!(detection_.GetExcel97Status() & kAddinRegistered)) return 1;
    if (running_.IsRowRunning(running_rows::kExcel97)) return 1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kExcel97OptionsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        ShowMessage(kRegistryOpenFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    const std::string path = AddinFolderPath(installation_.File("Excel97"));
    std::string slot;
    FindExcel97OpenEntry(slot);
    std::string data;
    // The slot found may be one that does not hold this add-in, so its content is compared before
    // it is deleted. QuotePath with mode 0 strips the quotes and empties a text that has none,
    // which then does not match the path. Letter case is ignored.
    if (ReadBoundedString(HKEY_CURRENT_USER, kExcel97OptionsKey, slot.c_str(), 256, data)) {
        QuotePath(data, 0);
        if (strcasecmp(data.c_str(), path.c_str()) == 0) RegDeleteValueA(key, slot.c_str());
    }
    RegCloseKey(key);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kExcel97ManagerKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        // The manager key uses the path itself as the value's name, without quotes, so `path` is
        // passed unchanged.
        RegDeleteValueA(key, path.c_str());
        RegCloseKey(key);
    }
    MarkInstalled("Excel97", 0);
    return 1;
}

int CPiloAddinSetupDoc::RemovePowerPoint97Addin() {
    if (!(detection_.GetPowerPoint97Status() & kAddinRegistered)) return 1;
    if (running_.IsRowRunning(running_rows::kPowerPoint97)) return 1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPowerPoint97AddinsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        ShowMessage(kRegistryOpenFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    // The add-in's values live in its own sub key, so deleting that key takes AutoLoad and Path
    // together.
    RegDeleteKeyA(key, kPowerPoint97SubKey);
    RegCloseKey(key);
    MarkInstalled("PowerPoint97", 0);
    return 1;
}

// With `runMacro` 0 only the record is cleared and Taro is not touched. Otherwise Taro is started
// with the same macro file that InstallTaroAddin uses, and the record is cleared as soon as the
// program has started.
int CPiloAddinSetupDoc::RemoveTaroAddin(int runMacro) {
    if (!(detection_.GetTaroStatus() & kAddinRegistered)) return 1;
    if (!CheckRegistryWritable(kTaroRightsMissing)) return 0;
    if (!runMacro) {
        MarkInstalled("Taro", 0);
        return 1;
    }
    if (running_.IsRowRunning(running_rows::kTaro)) return 1;
    std::string program;
    if (!FindTaroProgram(installation_, program)) {
        ShowMessage(kTaroMissing, MB_ICONEXCLAMATION);
        return 0;
    }
    const std::string macro = AddinFolderPath(installation_.File("Taro"));
    if (!StartProgram(program, nullptr, &macro)) {
        // The message depends on the version: Taro 13 or later gives the text of 20008, Taro 10
        // that of 20022.
        ShowSystemError(static_cast<DWORD>(errno), taroVersion_ >= 13 ? kRegisterFailed : kComponentFailed,
                        MB_ICONEXCLAMATION);
        return 0;
    }
    MarkInstalled("Taro", 0);
    return 1;
}

// With a window, the removal box is given the kind and calls RemoveAddinOfKind itself; without one
// the same step runs directly. The single results are not passed on, so 1 means only that the
// registry was writable.
int CPiloAddinSetupDoc::RemoveApplicationAddins(Application application) {
    if (!CheckRegistryWritable(kRegistryNotWritable)) return 0;
    for (int column : kColumns) {
        if (!(detection_.GetVersionStatus(application, column) & kAddinRegistered)) continue;
        const int kind = RemovalKind(application, column);
        if (dialogs_) {
            dialogs_->RemovingAddin(*this, kind);
        } else if (!IsKindRunning(kind)) {
            RemoveAddinOfKind(kind);
        }
    }
    switch (application) {
    case Application::kWord:
        if (detection_.GetWord98Status() & kAddinRegistered) RemoveWord98Addin();
        break;
    case Application::kExcel:
        if (detection_.GetExcel97Status() & kAddinRegistered) RemoveExcel97Addin();
        break;
    case Application::kPowerPoint:
        if (detection_.GetPowerPoint97Status() & kAddinRegistered) RemovePowerPoint97Addin();
        break;
    default: break;
    }
    return 1;
}

// Turns a kind number back into the row it stands for. Kind 13 lies in 11 to 16, so the column is
// 2002 and the index 13 - 11 = 2, the third entry of kApplications. Kinds 7 to 10 and those
// outside 1 to 22 return false with both outputs untouched. The order of kApplications is thus
// part of the numbering.
bool CPiloAddinSetupDoc::KindRow(int kind, Application& application, int& column) {
    int index = 0;
    if (kind >= 1 && kind <= 6) {
        column = 2000;
        index = kind - 1;
    } else if (kind >= 11 && kind <= 16) {
        column = 2002;
        index = kind - 11;
    } else if (kind >= 17 && kind <= 22) {
        column = 2003;
        index = kind - 17;
    } else {
        return false;
    }
    application = kApplications[index];
    return true;
}

int CPiloAddinSetupDoc::IsKindRunning(int kind) {
    Application application;
    int column = 0;
    // Only the kinds of the 2000 column are answered here; the others give 0 and are caught by the
    // running check inside RemoveVersionAddin.
    if (kind < 1 || kind > 6 || !KindRow(kind, application, column)) return 0;
    return running_.IsRowRunning(RowRunning(application, column));
}

int CPiloAddinSetupDoc::RemoveAddinOfKind(int kind) {
    Application application;
    int column = 0;
    if (!KindRow(kind, application, column)) return 1;
    // Removal through the box calls the office but leaves the add-in's library registered. An
    // unknown kind counts as nothing to do.
    return RemoveVersionAddin(application, column, 0, 1);
}

}  // namespace mv::addinsetup
