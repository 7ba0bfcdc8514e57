/*
 * Works out where the add-in manager keeps its local data, by joining a base folder, a data path
 * from the registry and a sub-folder. BaseFolderForKind turns a kind into a base,
 * ComposeDataFolder builds the full path and creates it on request, and the Find and Make
 * functions try the kinds in a fixed order until one succeeds. An empty string means "not
 * available" throughout, so a missing base is passed over instead of yielding a relative path.
 */
#include "addinsetup/local_data_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "examples/applet/registry_helpers.h"
#include "examples/applet/user_data_folder.h"

namespace mv::addinsetup {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// An empty path stays empty: adding "/" would turn "not found" into the root folder.
std::string WithSeparator(std::string path) {
    if (!path.empty() && !IsSeparator(path.back())) path += '/';
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string DataHome() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid there and are ignored.
    if (dataHome && dataHome[0] == '/') return WithSeparator(dataHome);
    // With HOME as /home/u the result is /home/u/.local/share/. A missing or relative HOME gives
    // an empty result.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return WithSeparator(std::string(home) + "/.local/share");
    return {};
}

std::string ReadUserPathRoot() {
    std::string root;
    if (!mv::applet::ReadRegistryString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", root)) return {};
    return WithSeparator(root);
}

std::string ReadInstallFolder() {
    std::string folder;
    if (!mv::applet::ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\InstallFolder", "Tenzo", folder)) {
        return {};
    }
    return WithSeparator(folder);
}

// The documents folder of the XDG user directories, without creating it.
std::string DocumentsFolder() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return mv::applet::DocumentsFolder();
}

// A base /home/u/ with the data path A\B and the sub-folder C gives /home/u/A/B/C. Without create,
// the composed folder is not checked for existence; on failure path is left empty.
int ComposeDataFolder(int kind, const std::string& subFolder, bool create, std::string& path) {
    path.clear();
    const std::string base = BaseFolderForKind(kind);
    if (base.empty()) return 0;
    std::string dataPath;
    if (!mv::applet::ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP",
                                        dataPath)) {
        return 0;
    }
    // Registry values name their folders with either separator.
    std::string below = WithSeparator(dataPath) + subFolder;
    // Only the part below the base is converted; the base keeps its separators as they were read.
    for (char& c : below) {
        if (c == '\\') c = '/';
    }
    const std::string composed = base + below;
    if (create) {
        // The base itself is never created, so a configured root that is absent makes this kind
        // fail and the next one gets its turn.
        if (!IsFolder(base)) return 0;
        std::error_code error;
        std::filesystem::create_directories(composed, error);
        // The folder's presence decides, not the error code, so a folder that existed before
        // counts as success.
        if (!IsFolder(composed)) return 0;
    }
    path = composed;
    return 1;
}

}  // namespace

std::string BaseFolderForKind(int kind) {
    switch (kind) {
    case kFolderDataHome: {
        // The data home counts only when it is there, as the shell's folder does.
        const std::string dataHome = DataHome();
        return IsFolder(dataHome) ? dataHome : std::string();
    }
    case kFolderUserPathRoot: {
        // An empty root stays empty: it would make the folder relative to wherever the program runs.
        return ReadUserPathRoot();
    }
    case kFolderDocuments: {
        const std::string documents = DocumentsFolder();
        // The install folder stands in when no documents folder is known, so this kind fails only
        // when both are missing.
        return documents.empty() ? ReadInstallFolder() : documents;
    }
    default:
        return {};
    }
}

int FindDataFolderForKind(int kind, const std::string& subFolder, std::string& path) {
    return ComposeDataFolder(kind, subFolder, false, path);
}

int MakeDataFolderForKind(int kind, const std::string& subFolder, std::string& path) {
    return ComposeDataFolder(kind, subFolder, true, path);
}

int FindLocalDataFolder(const std::string& subFolder, std::string& path) {
    for (int kind : {kFolderDataHome, kFolderUserPathRoot, kFolderDocuments}) {
        if (FindDataFolderForKind(kind, subFolder, path)) return 1;
    }
    return 0;
}

int MakeLocalDataFolder(const std::string& subFolder, std::string& path) {
    // May settle on another kind than FindLocalDataFolder does, since here the base must exist and
    // the folder must be creatable.
    for (int kind : {kFolderDataHome, kFolderUserPathRoot, kFolderDocuments}) {
        if (MakeDataFolderForKind(kind, subFolder, path)) return 1;
    }
    return 0;
}

std::string GetLocalFolderPath() {
    std::string path;
    if (!FindLocalDataFolder(kLocalSubFolder, path)) return {};
    // The path returned is the one made here; it replaces the one found above.
    if (!MakeLocalDataFolder(kLocalSubFolder, path)) return {};
    return WithSeparator(path);
}

std::string BrowseInitialFolder() {
    // The data home is left out here, as the dialog chooses a user path root.
    std::string folder = ReadUserPathRoot();
    if (folder.empty()) folder = DocumentsFolder();
    if (folder.empty()) folder = ReadInstallFolder();
    if (folder.empty()) return {};
    // The root keeps its separator, as a drive root does.
    if (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

}  // namespace mv::addinsetup
