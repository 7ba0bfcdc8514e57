#pragma once
// Small routines on Japanese word texts shared by the transfer actions, the
// output writer and the chosen inflection of an alternate.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// Where the expected ending starts in a Shift-JIS word. count is 0 when the
// word ends with it. When the word is shorter than the ending, or ends
// otherwise (the diagnostic texts then tell so), the result is the word's
// end and count the number of the ending's characters. An ASCII ending that
// would reach into the word's last double-byte character is matched against
// what follows that character: the result lies there and count tells how
// many of the ending's characters did not fit.
std::size_t EndingStart(std::string_view word, std::string_view ending, std::uint16_t& count);

// What follows the first `characters` characters of a Shift-JIS text (empty
// when it has no more): the part of a replacement ending that a word gets
// when that many of the expected ending's characters were not there.
std::string_view AfterCharacters(std::string_view text, std::size_t characters);

// Width modes of letters and digits.
inline constexpr int kWidthModeHalf = 1;
inline constexpr int kWidthModeFull = 2;

// Mode 1 makes full-width letters and digits half width, mode 2 the
// reverse; true when the text changed. Other modes change nothing.
bool ApplyWidthMode(int mode, std::u16string& text);

}  // namespace mv
