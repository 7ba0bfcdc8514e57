/*
 * Switches a word-processor add-in on or off per version. LoadSettings reads the machine values
 * once at construction; after that WordAddinState works out a version's state anew at each call,
 * and the check box, the list and both registration paths follow it. A click passes the rights
 * test and the running-application tests before any add-in is touched. Switching on registers each
 * version's server file and sets a marker; switching off goes through a wait dialog per version to
 * RemoveWordAddin. A version's index into WordVersions() is also its index into the per-version
 * arrays.
 */
#include "options/addin_options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "clientbase/appbase/pref_file.h"
#include "options/addin_dialogs.h"
#include "options/tenzo_options_info.h"
#include "platform/win32/last_error.h"
#include "platform/win32/module.h"
#include "platform/win32/registry.h"
#include "platform/win32/system_messages.h"

namespace mv::options {

namespace {

constexpr UINT kIconWarning = 0x30;
constexpr UINT kTaskModal = 0x2000;
constexpr UINT kSystemModal = 0x1000;

constexpr char kProgIDInformation[] = "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\ProgIDInformation";
constexpr char kFileInformation[] = "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\FileInformation";
constexpr char kOfficeInformation[] = "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\OfficeInformation";
constexpr DWORD kProgIDSize = 80;
constexpr DWORD kFileSize = 260;

constexpr char kRightsMissing[] =
    "標準ユーザまたは同等以上の権限が必要です。\r\n\r\nレジストリへの書き込みができません。\r\n\r\n管理者に相談してください。";
constexpr char kWindowsNotListed[] = "動作中のウィンドウを検索できません。";
constexpr char kRegisterFailed[] = "アドインの登録に失敗しました。";

// The word processor here is the office's Writer: its windows' titles end in
// "LibreOffice Writer", every office window holds "LibreOffice", and every
// office window belongs to one soffice.bin process.
struct RunningTest {
    const char* windowText;
    const char* executable;
    const char* message;
};
// The narrower test comes first: a Writer title also contains "LibreOffice", so in the other order
// the user would be told to close everything when closing Writer is asked for first.
constexpr RunningTest kRunningTests[] = {
    {"LibreOffice Writer", "soffice.bin", "LibreOffice Writer を終了してください。"},
    {"LibreOffice", "soffice.bin", "LibreOffice のアプリケーションをすべて終了してください。"},
};

// HKEY_CURRENT_USER\Software\Merovance\TenzoMulti\TenzoOptions\Installed
class InstalledFile : public client::PrefFile {
public:
    InstalledFile() { SetLocation("Merovance", kApplicationName, "Installed"); }
};

// A machine value of at most `size` bytes with its NUL; missing or longer reads as empty.
std::string ReadMachineString(const char* key, const std::string& name, DWORD size) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
    // One byte more than the query may fill, so text stored without its NUL still ends inside the
    // buffer.
    std::vector<char> buffer(size + 1, '\0');
    DWORD type = 0;
    DWORD length = size;
    const LONG result =
        RegQueryValueExA(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &length);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    return std::string(buffer.data());
}

// Leaves value untouched on failure, so the caller supplies the default: WaitTime falls back to 5,
// OfficeCall to 1.
bool ReadMachineDWord(const char* key, const char* name, DWORD& value) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD data = 0;
    DWORD length = sizeof data;
    const LONG result = RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &length);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || type != REG_DWORD) return false;
    value = data;
    return true;
}

bool UserKeyOpens(const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::string Upper(std::string text) {
    // The unsigned char parameter matters: toupper is undefined for the negative values a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string ProgramFolder() {
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means the path was cut off; it is then treated as empty
    // rather than used in part.
    std::string folder(path, length < sizeof path ? length : 0);
    const std::size_t slash = folder.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// Turns a wait dialog's code back into an index: 21 gives 0, 11 gives 1, 1 gives 2, and an unknown
// code gives -1.
int VersionOfCode(int code) {
    for (int i = 0; i < 3; ++i) {
        if (WordVersions()[static_cast<std::size_t>(i)].code == code) return i;
    }
    return -1;
}

void ShowQtBox(const std::string& text, const std::string& caption, UINT style) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Of the style bits only this one changes the Qt box; the warning icon is fixed above, and
    // exec makes the box modal in either case.
    if (style & kSystemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

}  // namespace

// The order is part of the contract: files_, wordProgIDs_ and addinProgIDs_ are filled and read by
// the same index, and so are the version arguments of the page's methods.
const std::array<WordVersion, 3>& WordVersions() {
    static const std::array<WordVersion, 3> versions = {{
        {"Word2003", "LibreOffice Writer 7", "Software\\Microsoft\\Office\\11.0\\Word\\InstallRoot", 21},
        {"Word2002", "LibreOffice Writer 6", "Software\\Microsoft\\Office\\10.0\\Word\\InstallRoot", 11},
        {"Word2000", "LibreOffice Writer 5", "Software\\Microsoft\\Office\\9.0\\Word\\InstallRoot", 1},
    }};
    return versions;
}

bool HasMachineWriteAccess() {
    // The machine hive may open for writing and still refuse every change: a write tells.
    HKEY key = nullptr;
    // Creates the key if it is absent and opens it otherwise, so the test also works before
    // anything has been stored there.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD probe = 1;
    const bool writable =
        RegSetValueExA(key, "TenzoOptionsProbe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&probe), sizeof probe) ==
            ERROR_SUCCESS &&
        RegDeleteValueA(key, "TenzoOptionsProbe") == ERROR_SUCCESS;
    RegCloseKey(key);
    return writable;
}

AddinOptions::AddinOptions(std::shared_ptr<OfficeSuiteAccess> office)
    : PreferencesEditorPage((RegisterOptionsDialogs(), kAddinPageTemplate)),
      office_(office ? std::move(office) : std::shared_ptr<OfficeSuiteAccess>(MakeSystemOfficeSuiteAccess())),
      showBox_(ShowQtBox),
      rights_(HasMachineWriteAccess) {
    // Must come last, since it calls office_ to work out the versions' states.
    LoadSettings();
}

AddinOptions::~AddinOptions() { ReleaseRemover(); }

void AddinOptions::LoadSettings() {
    removerPath_ = ProgramFolder() + "/" + kRemoverFile;
    for (std::size_t i = 0; i < 3; ++i) {
        // The name is the prefix of the registry values: "Word2003" leads to "Word2003ProgID",
        // "Word2003AddinProgID" and the file value "Word2003".
        const std::string name = WordVersions()[i].name;
        wordProgIDs_[i] = ReadMachineString(kProgIDInformation, name + "ProgID", kProgIDSize);
        addinProgIDs_[i] = ReadMachineString(kProgIDInformation, name + "AddinProgID", kProgIDSize);
        files_[i] = ReadMachineString(kFileInformation, name, kFileSize);
    }
    addinFolder_ = ReadMachineString(kFileInformation, "AddinFolder", kFileSize);
    if (!ReadMachineDWord(kOfficeInformation, "WaitTime", waitTime_)) waitTime_ = 5;
    DWORD call = 1;
    // Only an OfficeCall of 0 keeps the removal component from being called.
    officeCall_ = !ReadMachineDWord(kOfficeInformation, "OfficeCall", call) || call != 0;
    stopDllProgID_ = ReadMachineString(kOfficeInformation, "StopDllProgID", kFileSize);

    // This test needs the ProgIDs and files read above. A server that is merely present (state 4)
    // does not bring the removal component in.
    if (AnyWordAddinState() & (kWordInstalled | kAddinRegistered)) {
        if (office_->RegisterServer(removerPath_)) {
            removerRegistered_ = true;
            hasRemover_ = office_->CreateRemover(kRemoverProgID);
        }
    }
}

void AddinOptions::ReleaseRemover() {
    // The object is let go before its server is unregistered. Clearing both flags makes a second
    // call do nothing.
    if (hasRemover_) office_->ReleaseRemover();
    hasRemover_ = false;
    // Only what this page registered is taken out again.
    if (removerRegistered_) office_->UnregisterServer(removerPath_);
    removerRegistered_ = false;
}

// Combines up to three bits. kAddinRegistered is set only inside the kAddinServerPresent branch,
// so 4, 5, 6 and 7 can occur, but never 2 or 3.
DWORD AddinOptions::WordAddinState(int version) const {
    const auto i = static_cast<std::size_t>(version);
    const WordVersion& word = WordVersions()[i];
    DWORD state = 0;
    std::string path;
    // Installed means a configured file, a server file found for the word processor's ProgID and,
    // where the version names an install key, that key opening. The path found is not used
    // further.
    if (!files_[i].empty() && office_->FindServerFile(wordProgIDs_[i], path) &&
        (std::string(word.installKey).empty() || office_->InstallKeyOpens(word.installKey, wordProgIDs_[i]))) {
        state |= kWordInstalled;
    }
    DWORD marker = 0;
    InstalledFile installed;
    // A missing or zero marker ends the test here, so an add-in key in the user's list does not
    // count by itself.
    if (installed.ReadDWord(word.name, marker) && marker != 0 && office_->FindServerFile(addinProgIDs_[i], path)) {
        state |= kAddinServerPresent;
        if (UserKeyOpens(std::string(kWordAddinsKey) + "\\" + addinProgIDs_[i])) state |= kAddinRegistered;
    }
    return state;
}

DWORD AddinOptions::AnyWordAddinState() const { return WordAddinState(0) | WordAddinState(1) | WordAddinState(2); }

void AddinOptions::LoadFromPreferences() {
    // A repeated call would connect the signals again, and one click would then act twice.
    if (useBox_) return;
    useBox_ = qobject_cast<QCheckBox*>(Control(1201));
    applications_ = qobject_cast<QPushButton*>(Control(1202));
    if (useBox_) {
        const DWORD state = AnyWordAddinState();
        // Registered is tested before installed, so an add-in left behind by a removed word
        // processor still gives a checked, usable box through which it can be removed. With
        // neither bit the box is disabled.
        if (state & kAddinRegistered) {
            useBox_->setChecked(true);
        } else if (state & kWordInstalled) {
            useBox_->setChecked(false);
        } else {
            useBox_->setEnabled(false);
        }
        // clicked is emitted for user action but not for setChecked, so putting the box back in
        // OnUseWordAddin does not call the handler again.
        connect(useBox_, &QCheckBox::clicked, this, [this] { OnUseWordAddin(); });
    }
    if (applications_) connect(applications_, &QPushButton::clicked, this, [this] { OnShowApplications(); });
}

void AddinOptions::OnUseWordAddin() {
    // The state after the click is the wish; each early return restores the opposite, so the box
    // matches the unchanged add-ins.
    const bool wanted = useBox_->isChecked();
    if (!CheckRights()) {
        ShowWarning(kRightsMissing, kSystemModal | kIconWarning);
        useBox_->setChecked(!wanted);
        return;
    }
    for (const RunningTest& test : kRunningTests) {
        // The test shows its own message, so nothing more is reported here.
        if (IsApplicationRunning(test.windowText, test.executable, test.message)) {
            useBox_->setChecked(!wanted);
            return;
        }
    }
    if (!wanted) {
        RemoveAddins();
        return;
    }
    // The box stays checked even when a version fails.
    for (int i = 0; i < 3; ++i) RegisterWordAddin(i);
}

// An empty rights function counts as permission.
bool AddinOptions::CheckRights() { return !rights_ || rights_(); }

bool AddinOptions::IsApplicationRunning(const std::string& windowText, const std::string& executable,
                                        const std::string& message) {
    std::vector<std::string> titles;
    const OfficeSuiteAccess::Windows windows = office_->WindowTitles(titles);
    if (windows == OfficeSuiteAccess::Windows::kFailed) {
        ShowSystemError(GetLastError(), kWindowsNotListed);
        // Failing to list the windows is answered as running, which stops the caller from changing
        // add-ins under an open application.
        return true;
    }
    const bool windowShown =
        windows == OfficeSuiteAccess::Windows::kNoDisplay ||
        std::any_of(titles.begin(), titles.end(), [&](const std::string& title) {
            // The match must lie wholly within the first 511 bytes: the 18 bytes of "LibreOffice
            // Writer" may start at offset 493 but not at 494.
            return !title.empty() && title.substr(0, 511).find(windowText) != std::string::npos;
        });
    if (!windowShown) return false;
    bool listed = false;
    const bool running = IsProcessRunning(executable, listed);
    // A matching title alone is not proof, as another program's window may carry the same words.
    // Only a process list that was read and lacks the executable clears it; an unreadable list
    // counts as running.
    if (listed && !running) return false;
    ShowWarning(message, kTaskModal | kIconWarning);
    return true;
}

bool AddinOptions::IsProcessRunning(const std::string& executable, bool& listed) {
    std::vector<std::string> images;
    listed = office_->ProcessImages(images);
    if (!listed) return false;
    const std::string wanted = Upper(executable);
    for (const std::string& image : images) {
        // Only the last path component is compared, ignoring case:
        // "/opt/office/program/soffice.bin" matches "SOFFICE.BIN".
        const std::size_t slash = image.find_last_of("/\\");
        const std::string name = slash == std::string::npos ? image : image.substr(slash + 1);
        if (!name.empty() && Upper(name) == wanted) return true;
    }
    return false;
}

void AddinOptions::RegisterWordAddin(int version) {
    const auto i = static_cast<std::size_t>(version);
    const DWORD state = WordAddinState(version);
    // State 5, a server present but absent from the user's list, still goes on to register; 1 does
    // too, while 7 and 4 return.
    if (!(state & kWordInstalled) || (state & kAddinRegistered)) return;
    std::string path = addinFolder_;
    // Adds a separator only where one is needed: "/opt/a" and "b.so" give "/opt/a/b.so", and an
    // empty folder leaves the file name alone.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += files_[i];
    if (office_->RegisterServer(path)) {
        // WordAddinState looks for the add-in only when this marker is nonzero, so it is set once
        // registration has succeeded.
        InstalledFile().WriteInt(WordVersions()[i].name, 1);
    } else {
        ShowSystemError(GetLastError(), kRegisterFailed);
    }
}

void AddinOptions::RemoveAddins() {
    for (int i = 0; i < 3; ++i) {
        // The state is read again for each version, and versions without a registered add-in get
        // no wait dialog.
        if (WordAddinState(i) & kAddinRegistered) RunWaitDialog(WordVersions()[static_cast<std::size_t>(i)].code);
    }
}

void AddinOptions::RunWaitDialog(int code) {
    // The dialog knows only the code, so the callback maps it back to an index; an unknown code
    // removes nothing.
    CWaitDialog dialog(code, [this](int versionCode) {
        const int version = VersionOfCode(versionCode);
        if (version >= 0) RemoveWordAddin(version);
    }, this);
    dialog.DoModal();
}

void AddinOptions::RemoveWordAddin(int version) {
    const auto i = static_cast<std::size_t>(version);
    const DWORD state = WordAddinState(version);
    if (!(state & kAddinRegistered)) return;
    // The component is called only for an installed version and when OfficeCall allows it. The
    // registry cleanup below runs in either case, which also covers a word processor that is gone.
    if ((state & kWordInstalled) && officeCall_) {
        SuspendStopServer();
        try {
            if (hasRemover_) office_->CallRemover(static_cast<long>(waitTime_), addinProgIDs_[i]);
        } catch (...) {
            // The component failed; the stop server still comes back and the
            // add-in still leaves the word processor's list below.
        }
        ResumeStopServer();
    }
    HKEY addins = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kWordAddinsKey, 0, KEY_ALL_ACCESS, &addins) == ERROR_SUCCESS) {
        // Deletes the add-in's key together with its subkeys, which a plain key delete would
        // refuse.
        RegDeleteTreeA(addins, addinProgIDs_[i].c_str());
        RegCloseKey(addins);
    }
    // A marker of 0 makes WordAddinState report neither add-in bit from now on.
    InstalledFile().WriteInt(WordVersions()[i].name, 0);
}

void AddinOptions::SuspendStopServer() {
    std::string path;
    // With no ProgID configured or no file found, the suspended flag stays false and
    // ResumeStopServer does nothing.
    if (stopDllProgID_.empty() || !office_->FindServerFile(stopDllProgID_, path)) return;
    office_->UnregisterServer(path);
    // The path is kept because the ProgID may no longer lead to the file once the server is
    // unregistered.
    stopServerPath_ = path;
    stopServerSuspended_ = true;
}

void AddinOptions::ResumeStopServer() {
    if (!stopServerSuspended_) return;
    // Cleared first, so each suspension is followed by at most one registration.
    stopServerSuspended_ = false;
    office_->RegisterServer(stopServerPath_);
}

void AddinOptions::OnShowApplications() {
    CAddinAppDialog dialog(this);
    for (int i = 0; i < 3; ++i) {
        // A version without a configured ProgID gets no row; one that is configured but not
        // installed is listed with "----".
        if (!wordProgIDs_[static_cast<std::size_t>(i)].empty()) {
            dialog.AddRow(WordVersions()[static_cast<std::size_t>(i)].displayName, WordAddinState(i));
        }
    }
    dialog.DoModal();
}

void AddinOptions::ShowWarning(const std::string& text, UINT style) {
    if (showBox_) showBox_(text, kAddinBoxCaption, style);
}

void AddinOptions::ShowSystemError(DWORD error, const std::string& text) {
    char system[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  system, sizeof system, nullptr);
    while (length > 0 && (system[length - 1] == '\r' || system[length - 1] == '\n')) system[--length] = '\0';
    char status[32];
    // Eight hex digits, zero-padded: error 5 gives "status = 00000005". Without a system text this
    // line follows the caller's text directly.
    std::snprintf(status, sizeof status, "status = %08lx", static_cast<unsigned long>(error));
    const std::string systemLine = length > 0 ? std::string(system, length) + "\r\n" : std::string();
    ShowWarning(text + "\r\n\r\n" + systemLine + status, kTaskModal | kIconWarning);
}

}  // namespace mv::options
