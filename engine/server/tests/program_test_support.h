#pragma once
// Running an engine program of the build and reading what it left in this
// test's registry.

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/registry.h"

extern char** environ;

namespace mv::testing {

// <build>/bin/<name>.
inline std::string BuiltProgramPath(const std::string& name) {
    const char* dir = std::getenv("MV_BINARY_DIR");
    return std::string(dir ? dir : MV_BINARY_DIR) + "/bin/" + name;
}

// Starts the program with its arguments; the child's id, or 0.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return child;
}

// Runs the program with one argument; its exit status, -1 when it did not exit.
inline int RunProgram(const std::string& program, const std::string& argument) {
    const pid_t child = StartProgram(program, {argument});
    int status = 0;
    if (child == 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

inline bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

inline std::set<std::string> SubKeys(HKEY root, const std::string& path) {
    std::set<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.insert(std::string(name, size));
    }
    RegCloseKey(key);
    return names;
}

// Every key below the path (the path itself left out), as paths from the root.
inline std::set<std::string> KeyTree(HKEY root, const std::string& path = "") {
    std::set<std::string> tree;
    for (const std::string& name : SubKeys(root, path)) {
        const std::string sub = path.empty() ? name : path + "\\" + name;
        tree.insert(sub);
        for (const std::string& below : KeyTree(root, sub)) tree.insert(below);
    }
    return tree;
}

// Every value of the key, the default one under "".
inline std::map<std::string, std::string> Values(HKEY root, const std::string& path) {
    std::map<std::string, std::string> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        BYTE data[1024];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
        std::string text(reinterpret_cast<const char*>(data), dataSize);
        while (!text.empty() && text.back() == '\0') text.pop_back();
        values[std::string(name, nameSize)] = text;
    }
    RegCloseKey(key);
    return values;
}

inline void CreateKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegCloseKey(key);
}

}  // namespace mv::testing
