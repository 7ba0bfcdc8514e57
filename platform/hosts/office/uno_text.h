#pragma once
// UTF-16 text between our strings and the SDK's (which spells a unit as sal_uInt16).

#include <string>

#include <rtl/ustring.hxx>

namespace mv::office {

inline rtl::OUString ToOUString(const std::u16string& text) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.data()), static_cast<sal_Int32>(text.size()));
}

// A literal the SDK takes as a string (property and service names).
inline rtl::OUString Ascii(const char* text) { return rtl::OUString::createFromAscii(text); }

inline std::u16string ToU16(const rtl::OUString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.getStr()), static_cast<std::size_t>(text.getLength()));
}

}  // namespace mv::office
