#pragma once
// The UTF-8 form of user dictionary texts. Every UTF-16 unit is written on
// its own (a surrogate pair as two three-byte sequences), and the reader
// turns each sequence back into one unit, so pairs survive the round trip.

#include <string>
#include <string_view>

namespace mv {

std::string Utf16ToUtf8(std::u16string_view text);
// Stops at the first zero byte or where a sequence would run past the end;
// a value above U+FFFF reads as U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);

}  // namespace mv
