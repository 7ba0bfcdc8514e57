/*
 * Converts registry text between UTF-8, UTF-16, the ANSI code page and raw bytes. The name
 * conversions turn a failed Try call into a RegistryError, while the ANSI ones call ToWide and
 * ToNarrow directly. ANSI and UTF-8 are converted by way of UTF-16, so the UTF-8 half of each pair
 * is the strict one and can throw.
 */
#include "platform/win32/registry/registry_text.h"

#include <cstring>

#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"
#include "platform/win32/registry/registry_error.h"

namespace mv::registry {

namespace {

[[noreturn]] void ThrowBadName() {
    throw RegistryError{static_cast<LONG>(ERROR_NO_UNICODE_TRANSLATION), "registry: a name is not valid text"};
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string output;
    if (!mv::TryToNarrow(text, CP_UTF8, output)) ThrowBadName();
    return output;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string output;
    if (!mv::TryToWide(text, CP_UTF8, output)) ThrowBadName();
    return output;
}

std::u16string AnsiToUtf16(std::string_view text) { return mv::ToWide(text, kAnsiCodePage); }

std::string Utf16ToAnsi(std::u16string_view text) { return mv::ToNarrow(text, kAnsiCodePage); }

std::string AnsiToUtf8(std::string_view text) { return Utf16ToUtf8(AnsiToUtf16(text)); }

std::string Utf8ToAnsi(std::string_view text) { return Utf16ToAnsi(Utf8ToUtf16(text)); }

std::u16string BytesToUnits(std::string_view bytes) {
    // Integer division rounds down: five bytes give two units, and memcpy takes four of them.
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return units;
}

std::string UnitsToBytes(std::u16string_view units) {
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

}  // namespace mv::registry
