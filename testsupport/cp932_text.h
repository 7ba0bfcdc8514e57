#pragma once
// Test texts are written in UTF-8 and turned into code page 932 (glibc iconv).

#include <optional>
#include <string>
#include <string_view>

namespace mv::testing {

std::string Sjis(std::string_view utf8);
std::string Utf8(std::string_view sjis);
// Any glibc iconv conversion; nothing when the text does not convert.
std::optional<std::string> Iconv(std::string_view text, const char* to, const char* from);

}  // namespace mv::testing
