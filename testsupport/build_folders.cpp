/*
 * Finds the build and source folders on first use and keeps them for the life of the process. The
 * environment comes first; otherwise the build folder follows from the running program's path, and
 * the source root from the CMake cache in that build folder.
 */
#include "testsupport/build_folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace mv::testing {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

std::string FindBuildFolder() {
    if (std::string dir = Environment("MV_BINARY_DIR"); !dir.empty()) return dir;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("build folder: /proc/self/exe cannot be read");
    // Drops the program's name and then its folder: /b/tests/t gives /b.
    return self.parent_path().parent_path().string();
}

std::string FindSourceRoot() {
    if (std::string dir = Environment("MV_SOURCE_DIR"); !dir.empty()) return dir;
    std::ifstream cache(std::filesystem::path(BuildFolder()) / "CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    throw std::runtime_error("source folder: set MV_SOURCE_DIR or keep CMakeCache.txt in the build folder");
}

}  // namespace

const char* BuildFolder() {
    // Initialised once, even with several threads; if the search throws, the next call tries
    // again.
    static const std::string folder = FindBuildFolder();
    return folder.c_str();
}

const char* SourceFolder(const char* relative) {
    static const std::string root = FindSourceRoot();
    static std::mutex mutex;
    static std::map<std::string, std::string> folders;  // node-based: c_str() stays valid
    // Guards the map only. Entries are never removed, so returned pointers stay valid after the
    // lock is released.
    const std::lock_guard lock(mutex);
    auto [it, added] = folders.try_emplace(relative);
    if (added) it->second = *relative ? root + "/" + relative : root;
    return it->second.c_str();
}

}  // namespace mv::testing
