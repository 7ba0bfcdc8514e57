// Installing the add-ins: the per-application commands, the steps of each
// host version, remove-all, the clean-up of registrations whose host or
// add-in has gone, and the supported-applications list.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/operation_rows.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

constexpr UINT MB_ICONEXCLAMATION = 0x30;
// The 20xxx numbers are string ids, which ShowMessage and ShowSystemError load through
// LoadAddinString; the MB_ values are the icon flags passed beside them.
constexpr UINT kRegisterFailed = 20008;
constexpr UINT kRegistryNotWritable = 20009;
constexpr UINT kRegistryAccessFailed = 20026;
constexpr UINT kRegistryOpenFailed = 20024;
constexpr UINT kTaroMissing = 20003;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT kMailNeverStarted = 20070;
constexpr UINT kMailPromptAhead = 20071;

// The mail program makes its profile at its first start; the add-in goes into that profile.
bool MailProfileExists() {
    const char* home = std::getenv("HOME");
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be examined counts as no
    // profile, just as an unset or empty HOME does.
    return home && *home && std::filesystem::exists(std::filesystem::path(home) / ".thunderbird/profiles.ini", error);
}

// Taro's data and save files of one version: version 9 in the add-in folder,
// 10 to 13 in the local folder, none otherwise.
std::string TaroFile(const CPiloAddinSetupDoc& doc, int version, const std::string& name) {
    // Version 9 with the name "a.dat" gives a path in the add-in folder, and version 12 gives one
    // in the local folder. Version 0 or 14 gives an empty string, which RemoveFile ignores.
    if (version == 9) return doc.AddinFolderPath(name);
    if (version >= 10 && version <= 13) return doc.LocalFolderPath(name);
    return {};
}

// Clean-up must not stop at a file that is already gone or cannot be deleted, so errors are
// dropped. The empty path arrives when no file was recorded or the Taro version has no folder.
void RemoveFile(const std::string& path) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

// The result says only whether the registry could be written: each step reports its own failure in
// a message, and the steps after it still run. Word, Excel and PowerPoint have an additional 97/98
// row, installed after the version columns.
int CPiloAddinSetupDoc::InstallApplicationAddins(Application application) {
    if (!CheckRegistryWritable(kRegistryNotWritable)) return 0;
    for (int column : kColumns) InstallVersionAddin(application, column);
    switch (application) {
    case Application::kWord: InstallWord98Addin(); break;
    case Application::kExcel: InstallExcel97Addin(); break;
    case Application::kPowerPoint: InstallPowerPoint97Addin(); break;
    default: break;
    }
    return 1;
}

// Returns 1 also when there is nothing to do: no host, already registered, or the host is running.
// 0 means that an attempted step failed and has been reported, which InstallAll turns into a
// failure of the whole run.
int CPiloAddinSetupDoc::InstallVersionAddin(Application application, int column) {
    const VersionRow row = MakeVersionRow(application, column);
    const DWORD status = detection_.GetVersionStatus(row);
    if (!(status & kHostInstalled) || (status & kAddinRegistered)) return 1;
    // A running host is left alone without a message; the row stays unregistered, so a later run
    // can pick it up.
    if (running_.IsRowRunning(RowRunning(application, column))) return 1;
    const bool mail = application == Application::kOutlook;
    // This is checked before the server is registered, so a missing profile leaves neither a
    // registration nor an installed mark behind.
    if (mail && !MailProfileExists()) {
        ShowMessage(kMailNeverStarted, MB_ICONEXCLAMATION);
        return 0;
    }
    // Loading the library can fail without setting errno. Clearing it first keeps an old error of
    // some earlier call out of the message; when it is still 0 afterwards, ENOENT stands in.
    errno = 0;
    if (!RegisterServer(AddinFolderPath(installation_.File(row.name)))) {
        ShowSystemError(static_cast<DWORD>(errno != 0 ? errno : ENOENT), kRegisterFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    // This has to follow RegisterServer: the load values go only into an add-in key that already
    // exists, and the registration is what makes it.
    SetAddinLoadValues(row.addinsKey, installation_.Value(row.addinProgIDValue));
    // CleanUpRegistrations looks only at rows with this mark, so it is set once the registration
    // has succeeded.
    MarkInstalled(row.name, 1);
    // The mail program enables a side-loaded add-in only once the user accepts its prompt.
    if (mail) ShowMessage(kMailPromptAhead, MB_ICONINFORMATION);
    return 1;
}

// This row has no server to register: the add-in is a template file copied into the start-up
// folder kept in the profile. Skipped cases return 1, as in InstallVersionAddin.
int CPiloAddinSetupDoc::InstallWord98Addin() {
    const DWORD status = detection_.GetWord98Status();
    if (!(status & kHostInstalled) || (status & kAddinRegistered)) return 1;
    if (running_.IsRowRunning(running_rows::kWord98)) return 1;
    // No start-up folder is known here: the template goes nowhere else.
    std::string folder = GetProfileString(kApplicationStatusSection, "Word97StartupFolder");
    if (folder.empty()) {
        ShowSystemError(ENOENT, kRegisterFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    // Without the separator, folder and file name would run together: "/a/start" and "w.dot" must
    // become "/a/start/w.dot".
    if (folder.back() != '/') folder += '/';
    const std::string name = installation_.File("Word98");
    const std::string target = folder + name;
    std::error_code error;
    // A copy left from an earlier installation is replaced instead of making the step fail. The
    // error_code form turns a failed copy into a message and a 0 result instead of an exception.
    std::filesystem::copy_file(AddinFolderPath(name), target, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        ShowSystemError(static_cast<DWORD>(error.value()), kRegisterFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    MarkInstalled("Word98", 1);
    // The full target is recorded because the start-up folder setting may change later.
    // CleanUpRegistrations deletes exactly this file when the host has gone.
    WriteProfileString(kApplicationStatusSection, "Word98AddinFile", target);
    return 1;
}

// The add-in is installed by writing its quoted path into one of the numbered open values under
// the host's options key. From its creation on, the key has to be closed on each way out.
int CPiloAddinSetupDoc::InstallExcel97Addin() {
    const DWORD status = detection_.GetExcel97Status();
    if (!(status & kHostInstalled) || (status & kAddinRegistered)) return 1;
    if (running_.IsRowRunning(running_rows::kExcel97)) return 1;
    std::string slot;
    // The return value is not needed here; what counts is the slot name it leaves in `slot`, used
    // for both the check and the write below.
    FindExcel97OpenEntry(slot);
    HKEY key = nullptr;
    const LONG created = RegCreateKeyExA(HKEY_CURRENT_USER, kExcel97OptionsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (created != ERROR_SUCCESS) {
        ShowSystemError(static_cast<DWORD>(created), kRegistryAccessFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    // The last slot is offered also when it holds another add-in: never overwrite it.
    std::string taken;
    // Both conditions are needed: the last slot may be used while it is empty, and is refused only
    // when a string can be read from it. The key is closed before the message is shown.
    if (slot == Excel97SlotName(kExcel97LastSlot) &&
        ReadBoundedString(HKEY_CURRENT_USER, kExcel97OptionsKey, slot.c_str(), 256, taken)) {
        RegCloseKey(key);
        ShowMessage(kRegistryAccessFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    std::string path = AddinFolderPath(installation_.File("Excel97"));
    // The value is stored in quotes, so a path with spaces stays one name. RemoveExcel97Addin
    // strips them again before it compares, so both sides must keep this form.
    QuotePath(path, 1);
    // The size of a REG_SZ value includes the terminating zero, hence the + 1: a path of 20
    // characters is written as 21 bytes.
    RegSetValueExA(key, slot.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
    MarkInstalled("Excel97", 1);
    return 1;
}

// This row is registered under the machine hive, not the user's, so it needs the write access that
// the public commands check first through CheckRegistryWritable.
int CPiloAddinSetupDoc::InstallPowerPoint97Addin() {
    const DWORD status = detection_.GetPowerPoint97Status();
    if (!(status & kHostInstalled) || (status & kAddinRegistered)) return 1;
    if (running_.IsRowRunning(running_rows::kPowerPoint97)) return 1;
    HKEY parent = nullptr;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPowerPoint97AddinsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_WRITE, nullptr, &parent, nullptr);
    if (result != ERROR_SUCCESS) {
        ShowSystemError(static_cast<DWORD>(result), kRegistryAccessFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    HKEY key = nullptr;
    result = RegCreateKeyExA(parent, kPowerPoint97SubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                             nullptr);
    if (result != ERROR_SUCCESS) {
        // The parent is already open when the sub key fails, so it has to be closed here as well.
        RegCloseKey(parent);
        ShowSystemError(static_cast<DWORD>(result), kRegistryOpenFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    const DWORD autoLoad = 1;
    const std::string path = AddinFolderPath(installation_.File("PowerPoint97"));
    // The value is a REG_DWORD, so its size is the fixed 4 bytes of `autoLoad`.
    RegSetValueExA(key, "AutoLoad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&autoLoad), 4);
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
    RegCloseKey(parent);
    MarkInstalled("PowerPoint97", 1);
    return 1;
}

// Taro takes the add-in by running a macro: the program is started with the macro file as its
// argument. StartProgram does not wait, so a result of 1 means that Taro was started, not that the
// macro has finished.
int CPiloAddinSetupDoc::InstallTaroAddin() {
    if (!CheckRegistryWritable(kRegistryNotWritable)) return 0;
    if (running_.IsRowRunning(running_rows::kTaro)) return 1;
    std::string program;
    // The program is looked up before anything is recorded, so a missing Taro leaves the profile
    // unchanged.
    if (!FindTaroProgram(installation_, program)) {
        ShowMessage(kTaroMissing, MB_ICONEXCLAMATION);
        return 0;
    }
    const std::string macro = AddinFolderPath(installation_.File("Taro"));
    if (!StartProgram(program, nullptr, &macro)) {
        ShowSystemError(static_cast<DWORD>(errno), kRegisterFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    // The mark holds the version instead of a plain 1. CleanUpRegistrations compares it with the
    // version found later and derives from it the folder of the data and save files.
    MarkInstalled("Taro", taroVersion_);
    WriteProfileString(kInstalledSection, "TaroDataFile", TaroFile(*this, taroVersion_, installation_.File("TaroData")));
    WriteProfileString(kInstalledSection, "TaroSaveFile", TaroFile(*this, taroVersion_, installation_.File("TaroSave")));
    return 1;
}

// The registry is tested once up front, so an unwritable one gives a single message and no
// half-done run.
int CPiloAddinSetupDoc::InstallAll() {
    if (!CheckRegistryWritable(kRegistryNotWritable)) return 0;
    // Every step runs; a host that runs is skipped as the commands skip it, a failed step fails the whole.
    int result = 1;
    for (int column : kColumns) {
        // The &= evaluates its right side even when `result` is already 0; a && would skip the
        // remaining steps after the first failure. It relies on the steps returning exactly 0 or
        // 1.
        for (Application application : kApplications) result &= InstallVersionAddin(application, column);
    }
    result &= InstallWord98Addin();
    result &= InstallExcel97Addin();
    result &= InstallPowerPoint97Addin();
    // Without this test a machine with no Taro would get the missing-program message and fail the
    // whole run.
    if (taroVersion_ > 0) result &= InstallTaroAddin();
    result &= InstallBrowserBar();
    return result;
}

// The results of the single steps are not used: a removal skipped because its host is running also
// returns 1. The statuses are read again afterwards, and anything still registered makes the
// result 0.
int CPiloAddinSetupDoc::RemoveAll(int messages, int unregister, int callOffice) {
    const int kept = interactive_;
    // The caller's mode is replaced for the run and put back before the return. With `messages` 0
    // the steps below show nothing through ShowMessage; an early return added in between would
    // leave the document silent.
    SetInteractive(messages);
    DisableWebTranslation();
    DisableMailTranslation();
    RemoveIEContextMenu();
    for (int column : kColumns) {
        for (Application application : kApplications) RemoveVersionAddin(application, column, unregister, callOffice);
    }
    RemoveWord98Addin();
    RemoveExcel97Addin();
    RemovePowerPoint97Addin();
    RemoveBrowserBar();
    // Taro's macro is not run here, so its add-in stays in Taro: the record
    // is kept (and counted below) instead of being cleared.
    // Every row counts, not only Taro's: a host that ran keeps its add-in and fails the whole.
    bool left = false;
    for (int column : kColumns) {
        for (Application application : kApplications) {
            if (detection_.GetVersionStatus(application, column) & kAddinRegistered) left = true;
        }
    }
    // The status words are joined with | so that one test of the registered bit covers the four
    // rows: a single set bit is enough.
    if ((detection_.GetWord98Status() | detection_.GetExcel97Status() | detection_.GetPowerPoint97Status() |
         detection_.GetTaroStatus()) &
        kAddinRegistered) {
        left = true;
    }
    if (IsBrowserBarInstalled()) left = true;
    SetInteractive(kept);
    return left ? 0 : 1;
}

// Works from the installed marks, not from the statuses: a row that was never marked is left
// untouched. It returns 1 whatever it found.
int CPiloAddinSetupDoc::CleanUpRegistrations() {
    for (int column : kColumns) {
        for (Application application : kApplications) {
            const VersionRow row = MakeVersionRow(application, column);
            if (!IsMarkedInstalled(row.name)) continue;
            // A version row is kept only while both servers are present, the host's and the
            // add-in's. When either has gone, the add-in key below the host's key is deleted and
            // the mark cleared.
            if (IsProgIDServerPresent(installation_.Value(row.hostProgIDValue)) &&
                IsProgIDServerPresent(installation_.Value(row.addinProgIDValue))) {
                continue;
            }
            DeleteUserKey(row.addinsKey, installation_.Value(row.addinProgIDValue));
            MarkInstalled(row.name, 0);
        }
    }
    if (IsMarkedInstalled("Word98") && !IsProgIDServerPresent(installation_.Value("Word98ProgID"))) {
        // The file is deleted before the profile value that names it; in the other order the path
        // would be lost.
        RemoveFile(GetProfileString(kApplicationStatusSection, "Word98AddinFile"));
        DeleteProfileValue(kApplicationStatusSection, "Word98AddinFile");
        MarkInstalled("Word98", 0);
    }
    // The removal method does its own checks and clears the mark itself. If it finds the row
    // unregistered, or the host running, the mark stays for a later clean-up.
    if (IsMarkedInstalled("Excel97") == 1 && !IsProgIDServerPresent(installation_.Value("Excel97ProgID"))) {
        RemoveExcel97Addin();
    }
    if (IsMarkedInstalled("PowerPoint97") == 1 && !IsProgIDServerPresent(installation_.Value("PowerPoint97ProgID"))) {
        RemovePowerPoint97Addin();
    }
    const int recorded = IsMarkedInstalled("Taro");
    // A change of version leaves the old files behind. With 9 recorded and 11 found, the files are
    // removed from the add-in folder, where version 9 kept them, so the recorded number is passed
    // and not taroVersion_.
    if (recorded > 0 && recorded != taroVersion_) {
        RemoveFile(TaroFile(*this, recorded, installation_.File("TaroData")));
        RemoveFile(TaroFile(*this, recorded, installation_.File("TaroSave")));
        MarkInstalled("Taro", 0);
    }
    return 1;
}

// Rows come in a fixed order: the version columns, the three 97/98 rows, then Taro. A row appears
// when its host's ProgID is stored, even if the host is not installed; its status word tells the
// difference.
std::vector<SupportedApplication> CPiloAddinSetupDoc::SupportedApplications() const {
    std::vector<SupportedApplication> rows;
    for (int column : kColumns) {
        for (Application application : kApplications) {
            const VersionRow row = MakeVersionRow(application, column);
            const std::string host = installation_.Value(row.hostProgIDValue);
            if (host.empty()) continue;
            rows.push_back({HostDisplayName(hosts_, host), detection_.GetVersionStatus(row)});
        }
    }
    // The older rows and Taro have no host ProgID here unless one is stored.
    struct Old {
        const char* value;
        const char* name;
        // A pointer to member lets one loop ask a different status method for each row. The
        // methods must keep this const signature without parameters.
        DWORD (OfficeDetection::*status)() const;
    };
    static const Old kOld[] = {{"Word98ProgID", "Microsoft Word 97/98", &OfficeDetection::GetWord98Status},
                               {"Excel97ProgID", "Microsoft Excel 97", &OfficeDetection::GetExcel97Status},
                               {"PowerPoint97ProgID", "Microsoft PowerPoint 97", &OfficeDetection::GetPowerPoint97Status}};
    for (const Old& old : kOld) {
        if (!installation_.Value(old.value).empty()) rows.push_back({old.name, (detection_.*old.status)()});
    }
    static const char* const kTaroNames[] = {"ジャストシステム 一太郎 2004", "ジャストシステム 一太郎 13",
                                             "ジャストシステム 一太郎 12",   "ジャストシステム 一太郎 11",
                                             "ジャストシステム 一太郎 10",   "ジャストシステム 一太郎 9"};
    // Counts down so that the oldest Taro comes first: index 5 is version 9, index 0 is 2004. The
    // names run parallel to kTaroProgIDValues, so an entry added to one list must go to the same
    // place in the other.
    for (int i = 5; i >= 0; --i) {
        const std::string progID = installation_.Value(kTaroProgIDValues[i]);
        if (progID.empty()) continue;
        // GetTaroStatus takes no version, so it is used only for a version whose server is
        // present; the others get 0.
        rows.push_back({kTaroNames[i], IsProgIDServerPresent(progID) ? detection_.GetTaroStatus() : 0});
    }
    return rows;
}

int CPiloAddinSetupDoc::ShowSupportedApplications() {
    const auto rows = SupportedApplications();
    // Without a window there are no dialogs, and the command still answers 1.
    if (dialogs_) dialogs_->SupportedApplications(rows);
    return 1;
}

}  // namespace mv::addinsetup
