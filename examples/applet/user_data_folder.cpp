#include "examples/applet/user_data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <filesystem>

#include "examples/applet/registry_helpers.h"

namespace mv::applet {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string WithSeparator(std::string path) {
    if (!path.empty() && !IsSeparator(path.back())) path += '/';
    return path;
}

// Makes every folder of `below` under `base` that is missing, one piece at a time.
bool CreateFolders(const std::string& base, const std::string& below) {
    std::string path = base;
    std::size_t start = 0;
    while (start < below.size()) {
        std::size_t end = start;
        while (end < below.size() && !IsSeparator(below[end])) ++end;
        if (end > start) {
            path += below.substr(start, end - start);
            if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
            struct stat info;
            if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
            path += '/';
        }
        start = end + 1;
    }
    return true;
}

bool FolderUnder(const std::string& base, const std::string& relative, std::string& folder) {
    std::string product;
    if (!ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", product)) return false;
    const std::string below = WithSeparator(product) + relative;
    if (!CreateFolders(base, below)) return false;
    // Registry values name their folders with either separator; the path made is a native one.
    std::string native = below;
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    folder = base + native;
    return true;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs, with $HOME expanded.
std::string XdgDocuments(const std::string& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string config = configHome && *configHome ? std::string(configHome) : home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        // Only absolute paths and paths relative to the home folder are valid there.
        if (value.empty() || value[0] != '/') return {};
        return value;
    }
    return {};
}

}  // namespace

std::string DocumentsFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    const std::string documents = XdgDocuments(home);
    if (documents.empty()) return WithSeparator(home);
    // The desktop makes the folder on first log-in; a machine without one gets it now.
    std::error_code ignored;
    std::filesystem::create_directories(documents, ignored);
    return WithSeparator(documents);
}

bool GetUserDataFolder(const std::string& relative, std::string& folder) {
    std::string root;
    // An empty root is no root: it would make the folder relative to wherever the program runs.
    if (ReadRegistryString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", root) && !root.empty() &&
        FolderUnder(WithSeparator(root), relative, folder)) {
        return true;
    }
    std::string base = DocumentsFolder();
    if (base.empty()) {
        if (!ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\InstallFolder", "Tenzo", base) || base.empty()) {
            return false;
        }
        base = WithSeparator(base);
    }
    return FolderUnder(base, relative, folder);
}

}  // namespace mv::applet
