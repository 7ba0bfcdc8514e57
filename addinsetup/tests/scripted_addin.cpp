// A made-up add-in library: its registration creates (removes) the HKCU key
// named by MV_SCRIPTED_ADDIN_KEY, as a real add-in writes its host key, and
// logs each call to MV_SCRIPTED_ADDIN_LOG. MV_SCRIPTED_ADDIN_FAIL makes
// registration fail.

#include <cstdio>
#include <cstdlib>

#include "platform/win32/registry.h"

namespace {

void Log(const char* line) {
    const char* log = std::getenv("MV_SCRIPTED_ADDIN_LOG");
    if (!log) return;
    if (FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) long DllRegisterServer() {
    Log("register");
    if (std::getenv("MV_SCRIPTED_ADDIN_FAIL")) return static_cast<long>(0x80004005L);
    const char* path = std::getenv("MV_SCRIPTED_ADDIN_KEY");
    if (!path) return 0;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        RegCloseKey(key);
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) long DllUnregisterServer() {
    Log("unregister");
    return 0;
}
