/*
 * Keeps DWORD settings in the current user's registry, one key per section below kEditorKey. Each
 * read or write opens the key and closes it again. Writing creates a missing section, while
 * reading leaves it missing and returns the fallback.
 */
#include "examples/editor/editor_settings.h"

namespace mv::examples {

namespace {
std::string SectionPath(const std::string& section) { return std::string(kEditorKey) + "\\" + section; }
}  // namespace

// The caller must close the returned key; null means it could not be created or opened.
HKEY CreateEditorSettingsKey(const std::string& section) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

HKEY OpenEditorSettingsKey(const std::string& section) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

DWORD ReadSettingDword(const std::string& section, const std::string& name, DWORD fallback) {
    HKEY key = OpenEditorSettingsKey(section);
    if (!key) return fallback;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG read = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The type is checked too, because a string such as "abc" with its terminator also fills
    // exactly four bytes.
    return read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : fallback;
}

void WriteSettingDword(const std::string& section, const std::string& name, DWORD value) {
    if (HKEY key = CreateEditorSettingsKey(section)) {
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
}

}  // namespace mv::examples
