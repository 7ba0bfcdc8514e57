// mvregsvr [/u] <library>...
// Loads each in-process server library and calls its DllRegisterServer (or,
// with /u, DllUnregisterServer). The library is loaded by its absolute path,
// so that the path it registers for itself is one any process can load.
// Exit status 0 when every library succeeded, 1 otherwise.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/com/apartment.h"
#include "platform/win32/module.h"

namespace {

using ServerEntry = HRESULT (*)();

bool Apply(const std::string& library, bool unregister) {
    std::error_code error;
    const std::string path = std::filesystem::absolute(library, error).string();
    const HMODULE module = LoadLibraryA(error ? library.c_str() : path.c_str());
    if (!module) {
        std::fprintf(stderr, "mvregsvr: %s cannot be loaded\n", library.c_str());
        return false;
    }
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto entry = reinterpret_cast<ServerEntry>(GetProcAddress(module, name));
    if (!entry) {
        std::fprintf(stderr, "mvregsvr: %s has no %s\n", library.c_str(), name);
        return false;
    }
    const HRESULT result = entry();
    if (FAILED(result)) {
        std::fprintf(stderr, "mvregsvr: %s of %s failed (0x%08X)\n", name, library.c_str(),
                     static_cast<unsigned>(result));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    std::vector<std::string> libraries;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "/u" || argument == "-u" || argument == "/U" || argument == "-U") {
            unregister = true;
        } else {
            libraries.push_back(argument);
        }
    }
    if (libraries.empty()) {
        std::fprintf(stderr, "usage: mvregsvr [/u] <library>...\n");
        return 1;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    bool succeeded = true;
    for (const std::string& library : libraries) succeeded = Apply(library, unregister) && succeeded;
    CoUninitialize();
    return succeeded ? 0 : 1;
}
