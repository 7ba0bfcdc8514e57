/*
 * Reads and writes the add-ins' string settings in the current user's registry, converting between
 * UTF-16 in the program and UTF-8 in the store. Both directions build the key path with the same
 * helper, so a saved value is found again under the same three names. A missing setting is normal
 * and gives the fallback, while a key that cannot be opened or written throws.
 */
#include "officeaddins/common/addin_settings.h"

#include <stdexcept>
#include <vector>

#include "officeaddins/common/registry_key.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins {

namespace {

// "PiloTXComAddIn" and "WordSetting" give "Software\Merovance\PiloTXComAddIn\WordSetting".
std::string KeyPath(std::u16string_view application, std::u16string_view section) {
    return "Software\\Merovance\\" + ToNarrow(application, CP_UTF8) + "\\" + ToNarrow(section, CP_UTF8);
}

}  // namespace

std::u16string GetSetting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                          std::u16string_view fallback) {
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(application, section).c_str(), 0, KEY_QUERY_VALUE, &opened);
    // Nothing saved yet is told apart from a failing store: only the latter throws.
    if (status == ERROR_FILE_NOT_FOUND) return std::u16string(fallback);
    if (status != ERROR_SUCCESS) throw std::runtime_error("the settings cannot be read");
    RegistryKey guard(opened);
    const std::string name = ToNarrow(key, CP_UTF8);
    DWORD type = 0, size = 0;
    // A value of another type counts as absent. A stored empty string does not: it is returned as
    // empty text, without the fallback.
    if (RegQueryValueExA(opened, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::u16string(fallback);
    // The extra byte keeps the buffer from being empty when the value has size 0.
    std::vector<char> buffer(size + 1, '\0');
    if (RegQueryValueExA(opened, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return std::u16string(fallback);
    std::string text(buffer.data(), size);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return ToWide(text, CP_UTF8);
}

void SaveSetting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                 std::u16string_view value) {
    HKEY created = nullptr;
    // Creates the key on the first save and opens the existing one after that.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath(application, section).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &created, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("the settings cannot be written");
    RegistryKey guard(created);
    const std::string text = ToNarrow(value, CP_UTF8);
    // REG_SZ data includes its terminator, hence the added 1: "対訳" is 6 bytes in UTF-8 and is
    // written as 7.
    if (RegSetValueExA(created, ToNarrow(key, CP_UTF8).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS)
        throw std::runtime_error("the settings cannot be written");
}

}  // namespace mv::officeaddins
