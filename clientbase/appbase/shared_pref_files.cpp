/*
 * Turns fixed registry paths into open key handles and passes each one to the
 * RegistryInterfaceOnKey base of the object being built. The keys below the current user are
 * walked level by level and created where missing, while the local-machine key is opened in one
 * call. The functions for the Run entry build such an object anew for each call, so they keep no
 * handle between calls.
 */
#include "clientbase/appbase/shared_pref_files.h"

#include <initializer_list>
#include <string>

#include "platform/win32/module.h"

namespace mv::client {

namespace {

enum class Missing { kThrow, kNoKey };

// Opens "Software" below the root and creates or opens each further level
// below the previous one, keeping only the last handle. The last level's
// failure is `last`; the levels above it always throw.
HKEY CreateChain(HKEY root, std::initializer_list<const char*> levels, REGSAM access, Missing last) {
    HKEY key = nullptr;
    // "Software" is opened, not created. Its failure throws even for a caller that passed kNoKey.
    if (RegOpenKeyExA(root, "Software", 0, access, &key) != ERROR_SUCCESS) throw RegistryEntryNotFound{};
    std::size_t remaining = levels.size();
    for (const char* level : levels) {
        // Reaches 0 only at the last level. For the Run key it counts 3, 2, 1, 0, so a failure at
        // "CurrentVersion" still throws and only one at "Run" can give a null handle.
        --remaining;
        HKEY next = nullptr;
        DWORD disposition = 0;
        const LONG result =
            RegCreateKeyExA(key, level, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &next, &disposition);
        // The parent is closed before the result is looked at, so neither way out below leaks it.
        // The child's handle does not depend on it.
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) {
            if (remaining == 0 && last == Missing::kNoKey) return nullptr;
            throw RegistryEntryNotFound{};
        }
        key = next;
    }
    // Still open: the caller has to take the handle over.
    return key;
}

constexpr REGSAM kReadCreateSet = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// HKEY_LOCAL_MACHINE is only read: open each level, create nothing.
HKEY OpenConnectorKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Merovance\\TenzoMulti\\TenzoPrefs", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

}  // namespace

MVCommonPrefsFile::MVCommonPrefsFile()
    : RegistryInterfaceOnKey(CreateChain(HKEY_CURRENT_USER, {"Merovance", "TenzoMulti", "CommonPreferences"},
                                         KEY_ALL_ACCESS, Missing::kThrow)) {}

MVPrefsFile_FontPrefs::MVPrefsFile_FontPrefs()
    : RegistryInterfaceOnKey(CreateChain(HKEY_CURRENT_USER,
                                         {"Merovance", "TenzoMulti", "CommonPreferences", "Fonts"}, kReadCreateSet,
                                         Missing::kThrow)) {}

MVPrefsFile_TranslationEnginePrefs::MVPrefsFile_TranslationEnginePrefs()
    : RegistryInterfaceOnKey(CreateChain(HKEY_CURRENT_USER,
                                         {"Merovance", "TenzoMulti", "CommonPreferences", "Translation Engine"},
                                         kReadCreateSet, Missing::kThrow)) {}

RunAppPrefFile::RunAppPrefFile()
    : RegistryInterfaceOnKey(CreateChain(HKEY_CURRENT_USER, {"Microsoft", "Windows", "CurrentVersion", "Run"},
                                         KEY_ALL_ACCESS, Missing::kNoKey)) {}

TenzoConnectorPrefFile::TenzoConnectorPrefFile() : RegistryInterfaceOnKey(OpenConnectorKey()) {}

void SetRunEntry(const char* name, const std::string& command, const std::string& arguments, bool enabled) {
    RunAppPrefFile run;
    if (!enabled) {
        run.DeleteValue(name);
        return;
    }
    // "app.exe" with "-tray" is stored as "app.exe -tray"; without arguments no trailing blank is
    // added.
    run.WriteString(name, arguments.empty() ? command : command + " " + arguments);
}

void SetRunEntryForThisProgram(const char* name, const std::string& arguments, bool enabled) {
    char path[1001] = {};
    // A path that does not fit is cut and reported as the full 1000, so only lengths from 1 to 999
    // count as a complete path.
    const DWORD length = GetModuleFileNameA(nullptr, path, 1000);
    const std::string command = (length > 0 && length < 1000) ? std::string(path, length) : std::string();
    SetRunEntry(name, command, arguments, enabled);
}

bool RunEntryExists(const char* name) {
    // Opening goes through CreateChain, so even this query creates the Run key when it is missing.
    RunAppPrefFile run;
    std::string command;
    return run.ReadString(name, command);
}

}  // namespace mv::client
