#pragma once
// Text conversions of the registry functions: names are kept as UTF-8 in the
// store and string data as UTF-16 bytes; the A functions speak the ANSI code
// page, which is UTF-8 here like every path and command line.

#include <string>
#include <string_view>

#include "platform/win32/codepage.h"

namespace mv::registry {

// The code page of the A functions' names and string data.
inline constexpr unsigned kAnsiCodePage = CP_ACP;

// Strict conversions for names; a name that cannot be converted throws
// RegistryError (ERROR_NO_UNICODE_TRANSLATION).
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// ANSI code page to UTF-16 and back; characters without a counterpart become
// the code page's default character, as the platform's conversion does.
std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);

std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

// String value data: the stored bytes seen as UTF-16 units (an odd last byte
// has no unit and is dropped) and back.
std::u16string BytesToUnits(std::string_view bytes);
std::string UnitsToBytes(std::u16string_view units);

}  // namespace mv::registry
