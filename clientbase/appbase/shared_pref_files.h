#pragma once
// The registry keys that the programs of the multilingual line share. Each
// object opens its fixed key when constructed (creating what is missing,
// except under HKEY_LOCAL_MACHINE) and keeps it open until destroyed.

#include "clientbase/appbase/registry_interface_on_key.h"

namespace mv::client {

// Thrown by the constructors below when a key under HKEY_CURRENT_USER can be
// neither opened nor created.
struct RegistryEntryNotFound {};

// HKEY_CURRENT_USER\Software\Merovance\TenzoMulti\CommonPreferences
class MVCommonPrefsFile : public RegistryInterfaceOnKey {
public:
    MVCommonPrefsFile();
};

// ...\CommonPreferences\Fonts
class MVPrefsFile_FontPrefs : public RegistryInterfaceOnKey {
public:
    MVPrefsFile_FontPrefs();
};

// ...\CommonPreferences\Translation Engine
class MVPrefsFile_TranslationEnginePrefs : public RegistryInterfaceOnKey {
public:
    MVPrefsFile_TranslationEnginePrefs();
};

// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run: the
// programs started at log-on. When Run itself cannot be created the object
// has no key (reads fail, writes do nothing).
class RunAppPrefFile : public RegistryInterfaceOnKey {
public:
    RunAppPrefFile();
};

// HKEY_LOCAL_MACHINE\Software\Merovance\TenzoMulti\TenzoPrefs, read only and
// optional: without it the object has no key.
class TenzoConnectorPrefFile : public RegistryInterfaceOnKey {
public:
    TenzoConnectorPrefFile();
};

// Paths of the shared keys below HKEY_CURRENT_USER, for watchers.
inline constexpr const char* kCommonPreferencesPath = "Software\\Merovance\\TenzoMulti\\CommonPreferences";
inline constexpr const char* kFontPreferencesPath = "Software\\Merovance\\TenzoMulti\\CommonPreferences\\Fonts";
inline constexpr const char* kTranslationEnginePreferencesPath =
    "Software\\Merovance\\TenzoMulti\\CommonPreferences\\Translation Engine";

// Writes (enabled) or deletes the Run entry of that name: the command,
// followed by a blank and the arguments when they are not empty.
void SetRunEntry(const char* name, const std::string& command, const std::string& arguments, bool enabled);
// SetRunEntry with the running program's full path (not quoted).
void SetRunEntryForThisProgram(const char* name, const std::string& arguments, bool enabled);
bool RunEntryExists(const char* name);

}  // namespace mv::client
