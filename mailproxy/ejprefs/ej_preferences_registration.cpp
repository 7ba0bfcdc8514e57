// Registers the preferences component's library, which lies beside this
// program, in the registry: "/RegServer" adds the class and its ProgID,
// "/UnregServer" removes them.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/module.h"
#include "platform/win32/registry.h"

namespace {

constexpr const char* kProgId = "PiloEJTransPref.EJPreferences";
constexpr const char* kClassId = "{E49E0919-3468-41FA-ABE6-68E958B06952}";
constexpr const char* kClassName = "EJPreferences Class";

// Creates or opens the key under HKEY_CLASSES_ROOT; a null name writes the key's default value.
bool SetText(const std::string& path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    // REG_SZ data includes the terminator, so "Both" is stored as 5 bytes.
    const LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

int Register() {
    char self[4096] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    // The path is derived from the running program's own location, so the two files must stay in
    // the same directory when registering.
    const std::string library = (std::filesystem::path(self).parent_path() / "libPiloEJTransPref.so").string();
    const std::string classKey = std::string("CLSID\\") + kClassId;
    // The ProgID key leads to the class id and the class key back to the ProgID. The chain stops
    // at the first failed write, leaving earlier entries in place, and the exit code is then 1.
    const bool ok = SetText(kProgId, nullptr, kClassName) && SetText(std::string(kProgId) + "\\CLSID", nullptr, kClassId) &&
                    SetText(classKey, nullptr, kClassName) && SetText(classKey + "\\ProgID", nullptr, kProgId) &&
                    SetText(classKey + "\\InprocServer32", nullptr, library) &&
                    SetText(classKey + "\\InprocServer32", "ThreadingModel", "Both");
    return ok ? 0 : 1;
}

// Deletes both trees with their subkeys; results are ignored, so unregistering an absent class
// also returns 0.
int Unregister() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kProgId);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kClassId).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* option = argc > 1 ? argv[1] : "";
    // One leading slash or dash is optional and case is ignored: "/RegServer" and "-regserver"
    // both register.
    if (*option == '/' || *option == '-') ++option;
    if (strcasecmp(option, "RegServer") == 0) return Register();
    if (strcasecmp(option, "UnregServer") == 0) return Unregister();
    std::fprintf(stderr, "usage: PiloEJTransPref /RegServer | /UnregServer\n");
    return 2;
}
