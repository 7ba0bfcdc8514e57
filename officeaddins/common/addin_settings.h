#pragma once
// The add-ins' per-user settings store addressed by application, section and
// key, with string values: HKEY_CURRENT_USER
// "Software\Merovance\<application>\<section>", value <key>.

#include <string>
#include <string_view>

namespace mv::officeaddins {

// The stored text, or `fallback` when there is none; throws
// std::runtime_error when the store cannot be read.
std::u16string GetSetting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                          std::u16string_view fallback);
// Throws std::runtime_error when the store cannot be written.
void SaveSetting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                 std::u16string_view value);

}  // namespace mv::officeaddins
