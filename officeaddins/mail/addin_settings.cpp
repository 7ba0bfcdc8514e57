/*
 * Reads and writes string settings in the current user's registry, in the place where the Visual
 * Basic functions GetSetting and SaveSetting keep theirs. Texts are UTF-8 at this interface and
 * UTF-16 in the registry. The output mode functions sit on top of the general pair and add the
 * default for a first start.
 */
#include "officeaddins/mail/addin_settings.h"

#include <vector>

#include "officeaddins/mail/command_table.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins::mail {

namespace {

std::u16string SectionPath(std::string_view application, std::string_view section) {
    return ToWide(std::string(kSettingsRoot) + "\\" + std::string(application) + "\\" + std::string(section), CP_UTF8);
}

// The pointer is valid only while the string lives; a temporary passed here lasts until the end of
// the calling statement.
LPCWSTR W(const std::u16string& text) { return reinterpret_cast<LPCWSTR>(text.c_str()); }

}  // namespace

std::string GetAddinSetting(std::string_view application, std::string_view section, std::string_view key,
                            std::string_view fallback) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, W(SectionPath(application, section)), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return std::string(fallback);
    const std::u16string name = ToWide(key, CP_UTF8);
    DWORD type = 0;
    DWORD size = 0;
    std::string value(fallback);
    // The first query fetches the type and the byte count, the second the data. A value that is
    // not REG_SZ leaves the fallback in place, while a stored empty string is returned as empty.
    if (RegQueryValueExW(handle, W(name), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // The extra zeroed unit ends the text even if the stored data has no terminator: 6 bytes
        // give 3 + 1 = 4 units.
        std::vector<char16_t> buffer(size / sizeof(char16_t) + 1, u'\0');
        if (RegQueryValueExW(handle, W(name), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) ==
            ERROR_SUCCESS) {
            value = ToNarrow(std::u16string(buffer.data()), CP_UTF8);
        }
    }
    RegCloseKey(handle);
    return value;
}

bool SaveAddinSetting(std::string_view application, std::string_view section, std::string_view key,
                      std::string_view value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, W(SectionPath(application, section)), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    const std::u16string text = ToWide(value, CP_UTF8);
    const bool saved = RegSetValueExW(handle, W(ToWide(key, CP_UTF8)), 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(text.c_str()),
                                      static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return saved;
}

std::string LoadOutputMode() {
    // LoadedOutputModeText may return a view into the temporary string from GetAddinSetting, so
    // the copy has to be made within this same statement.
    return std::string(
        LoadedOutputModeText(GetAddinSetting(kOutputModeApplication, kOutputModeSection, kOutputModeKey, "##")));
}

bool SaveOutputMode(std::string_view outputModeText) {
    return SaveAddinSetting(kOutputModeApplication, kOutputModeSection, kOutputModeKey, outputModeText);
}

}  // namespace mv::officeaddins::mail
