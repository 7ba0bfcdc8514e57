#pragma once
// Value data as text: the type names, the one-line form that mvreg query
// prints, and the data that mvreg add takes. Data is the stored bytes; string
// data is UTF-16 and shown as UTF-8.

#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace mv::registry {

std::string TypeName(DWORD type);
std::optional<DWORD> ParseTypeName(std::string_view name);

std::string DisplayData(DWORD type, std::string_view bytes);

// The bytes of a value given on the command line: strings get their NUL,
// multi-strings take "\0" between items, numbers take decimal or 0x hex,
// binary data takes hex digits. nullopt when the text does not fit the type.
std::optional<std::string> ParseData(DWORD type, std::string_view text);

std::string HexBytes(std::string_view bytes, std::string_view separator);
std::optional<std::string> ParseHexBytes(std::string_view text, char separator);

}  // namespace mv::registry
