// Moving the user data folder's root: refused while the suite's programs
// run, the new root chosen, a nearly full file system warned about, the root
// recorded and the old data offered for copying.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/local_data_folder.h"
#include "examples/applet/registry_helpers.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace fs = std::filesystem;

namespace {

constexpr UINT MB_ICONEXCLAMATION = 0x30;
// In bytes, and compared with "less than": 9,999,999 free bytes bring up the warning, exactly
// 10,000,000 do not.
constexpr unsigned long long kLowSpace = 10000000;

struct RunningProgram {
    const char* mutex;
    const char* name;
};
// Each entry pairs the mutex name that is tested with the name put on the list of running
// programs. The list keeps the table's order.
constexpr RunningProgram kBlockingPrograms[] = {
    {"PiloTQWebProxyServer", "ホームページ翻訳"},
    {"PiloMailProxy", "メール英和翻訳"},
    {"PiloTQTransEditor", "英和翻訳エディタ"},
    {"PiloTWTransEditor", "和英翻訳エディタ"},
    {"PiloTQPopupTrans2", "ルリズ！ポップアップ"},
    {"PiloTQUserDictEditor2", "翻訳辞書エディタ"},
    {"PiloTWTMAEditor", "定型文辞書エディタ"},
    {"PiloTouch", "タッチウィンドウ（操作パネル）"},
    {"PiloTXEasyTrans2", "かんたん翻訳"},
    {"PiloEWDictionaryBrowser", "電子辞書（辞書ビューア）"},
    {"PiloExampleBrowser", "例文ブラウザ"},
    {"PiloTXPrefsEditor", "共通翻訳設定"},
};

// Leaves `bytes` untouched when the path cannot be queried, so a caller must look at the result
// first. 2,000 available blocks of 4,096 bytes give 8,192,000, which is below kLowSpace.
bool SystemFreeSpace(const std::string& path, unsigned long long& bytes) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) return false;
    bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    return true;
}

// The mount point holding `path`: the last ancestor on the same device.
std::string MountPoint(const std::string& path) {
    std::error_code error;
    // Links are resolved before the climb, so the parents visited are those of the real location
    // and not of the spelling the user picked.
    fs::path current = fs::weakly_canonical(path, error);
    if (error) return path;
    struct stat here {};
    if (stat(current.c_str(), &here) != 0) return path;
    // With /mnt/disk on its own device, /mnt/disk/a/b climbs to /mnt/disk and stops, because /mnt
    // reports another st_dev. The root test is needed since the parent of "/" is "/" itself, which
    // would keep the loop going.
    while (current.has_parent_path() && current != current.root_path()) {
        struct stat above {};
        const fs::path parent = current.parent_path();
        if (stat(parent.c_str(), &above) != 0 || above.st_dev != here.st_dev) break;
        current = parent;
    }
    return current.string();
}

bool WriteUserPathRoot(const std::string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The size handed over counts the terminating null, as REG_SZ data requires: a path of 10
    // characters is written as 11 bytes.
    const bool written = RegSetValueExA(key, "UserPathRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                        static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

// The user data folder below a root (the product folder of HKLM
// SOFTWARE\\Merovance\\Application Data TenzoIP), created; false when it cannot be.
bool MakeUserDataFolderUnder(const std::string& root, std::string& folder) {
    std::string product;
    if (!mv::applet::ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", product)) {
        return false;
    }
    // The registry value may be written with backslashes. Turned into slashes, "A\B" becomes two
    // nested folders instead of one folder with a backslash in its name.
    std::replace(product.begin(), product.end(), '\\', '/');
    std::error_code error;
    // The root itself has to exist already; only the product part below it is created.
    if (!fs::is_directory(root, error)) return false;
    const fs::path made = fs::path(root) / product;
    fs::create_directories(made, error);
    // The outcome is judged by whether the folder is there now, so one that existed before counts
    // as success too.
    if (!fs::is_directory(made, error)) return false;
    folder = made.string();
    if (folder.back() != '/') folder += '/';
    return true;
}

// The size test keeps "/" whole, while "/home/u//" becomes "/home/u".
std::string WithoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Compares the file system objects and not the spellings, so a link and its target count as the
// same folder. An error, such as a missing folder, gives false.
bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

bool EmptyOrMissing(const std::string& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return true;
    // A folder that cannot be opened yields the end iterator as well and so counts as empty.
    return fs::directory_iterator(folder, error) == fs::directory_iterator();
}

// Works entry by entry and carries on after a failure, reporting nothing. `target` must exist, as
// only the folders below it are created here.
void CopyTree(const fs::path& source, const fs::path& target, bool keepExisting, const fs::path& skip) {
    // Listed first: a target inside the source must not be walked into while it grows.
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Entries whose names begin with a dot are left behind, whole folders included.
        if (name.empty() || name[0] == '.') continue;
        const fs::path to = target / name;
        std::error_code ignored;
        // Links are tested first because is_directory and is_regular_file look through a link at
        // its target.
        if (entry.is_symlink(ignored)) {
            // Links are copied as links, never followed.
            if (keepExisting && fs::symlink_status(to, ignored).type() != fs::file_type::not_found) continue;
            // copy_symlink fails on an existing name, so whatever stands there is removed first.
            fs::remove(to, ignored);
            fs::copy_symlink(entry.path(), to, ignored);
        } else if (entry.is_directory(ignored)) {
            if (!skip.empty() && fs::equivalent(entry.path(), skip, ignored)) continue;
            // A folder already in the target is no error here; the two trees are merged.
            fs::create_directory(to, ignored);
            CopyTree(entry.path(), to, keepExisting, skip);
        } else if (entry.is_regular_file(ignored)) {
            fs::copy_file(entry.path(), to,
                          keepExisting ? fs::copy_options::skip_existing : fs::copy_options::overwrite_existing,
                          ignored);
        }
    }
}

}  // namespace

int CPiloAddinSetupDoc::AddIfRunning(std::vector<std::string>& names, const std::string& mutexName,
                                     const std::string& displayName) {
    if (!IsInstanceRunning(mutexName)) return 0;
    names.push_back(displayName);
    return 1;
}

std::string CPiloAddinSetupDoc::BrowseForUserFolder() {
    if (!dialogs_) return {};
    return dialogs_->BrowseFolder(LoadAddinString(131), BrowseInitialFolder());
}

void CPiloAddinSetupDoc::CopyFolderTree(const std::string& source, const std::string& target, bool keepExisting) {
    std::error_code error;
    if (!fs::is_directory(source, error)) return;
    // A target inside the source is left out of the copy.
    fs::path skip;
    const fs::path canonicalSource = fs::canonical(source, error);
    const fs::path canonicalTarget = fs::weakly_canonical(target, error);
    if (!error) {
        // The paths are compared component by component. Source /a/b and target /a/b/c use up the
        // source with "c" left over, so the target is skipped; /a/bc differs at its second
        // component and is not taken for a subfolder.
        auto [end, rest] = std::mismatch(canonicalSource.begin(), canonicalSource.end(), canonicalTarget.begin(),
                                         canonicalTarget.end());
        if (end == canonicalSource.end() && rest != canonicalTarget.end()) skip = canonicalTarget;
    }
    CopyTree(source, target, keepExisting, skip);
}

void CPiloAddinSetupDoc::AskAndCopyUserData(const std::string& oldFolder, const std::string& newFolder) {
    // Nothing to copy from a missing or empty folder, nor onto itself.
    if (oldFolder.empty() || EmptyOrMissing(oldFolder) || SameFolder(oldFolder, newFolder)) return;
    bool overwriteExisting = true;
    if (!dialogs_ || dialogs_->CopyUserData(overwriteExisting) != kDialogOk) return;
    dialogs_->SetWaitCursor(true);
    // The dialog's answer is turned round: overwriting allowed means existing files are not kept.
    CopyFolderTree(oldFolder, newFolder, !overwriteExisting);
    dialogs_->SetWaitCursor(false);
}

// Returns 0 only when a running program refuses the change. A cancelled choice, an unusable folder
// and a completed move all return 1.
int CPiloAddinSetupDoc::ChangeUserDataFolder() {
    std::vector<std::string> names;
    // The whole table is tested before anything is shown, so the user gets one list of everything
    // to close.
    for (const RunningProgram& program : kBlockingPrograms) AddIfRunning(names, program.mutex, program.name);
    if (!names.empty()) {
        if (dialogs_) dialogs_->RunningApps(names);
        return 0;
    }
    if (IsInstanceRunning("PiloEngine")) {
        ShowMessage(30004, MB_ICONEXCLAMATION);
        return 0;
    }
    if (IsInstanceRunning("PiloTWStopper2")) {
        ShowMessage(30003, MB_ICONEXCLAMATION);
        return 0;
    }
    std::string current = BaseFolderForKind(kFolderUserPathRoot);
    if (current.empty()) current = BaseFolderForKind(kFolderDocuments);
    // Without this, a stored "/home/u/" would not match a chosen "/home/u" and the same root would
    // be treated as a move.
    current = WithoutTrailingSeparator(current);
    const std::string chosen = BrowseForUserFolder();
    if (chosen.empty() || chosen == current) return 1;

    unsigned long long free = 0;
    // A freeSpace_ function, when set, replaces the system's figure. If neither can measure, no
    // warning appears.
    const bool measured = freeSpace_ ? freeSpace_(chosen, free) : SystemFreeSpace(chosen, free);
    // This only warns; the move continues whatever the free space is.
    if (measured && free < kLowSpace) {
        std::string text = LoadAddinString(20010);
        const std::size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, MountPoint(chosen));
        ShowMessageText(text, MB_ICONEXCLAMATION);
    }

    std::string oldFolder;
    // Both lookups run before WriteUserPathRoot, so they see the settings as they stood before the
    // move. If neither finds a folder, oldFolder stays empty and AskAndCopyUserData returns
    // without asking.
    if (!FindDataFolderForKind(kFolderUserPathRoot, "", oldFolder)) FindDataFolderForKind(kFolderDocuments, "", oldFolder);
    // The new folder is made before the root is written: a root that cannot hold it is not recorded.
    std::string newFolder;
    if (!MakeUserDataFolderUnder(chosen, newFolder)) return 1;
    if (!WriteUserPathRoot(chosen)) return 1;
    AskAndCopyUserData(oldFolder, newFolder);
    return 1;
}

}  // namespace mv::addinsetup
