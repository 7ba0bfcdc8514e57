#pragma once
// The engine's narrow text is code page 932, which lacks most characters of
// the world (accented letters, the euro sign, emoji, Korean...). Such a
// character travels through the narrow text as an escape: two characters of
// the code page's user-defined area (U+E000-U+E757, lead bytes 0xF0-0xF9)
// that together number its code point. Converting back restores it, so text
// the engine does not translate comes back exactly. Characters of the
// user-defined area itself are escaped too, so every pair read back is one.

#include <string>
#include <string_view>

namespace mv {

// Code page 932, with every character that does not survive the code page
// unchanged written as an escape. Lone surrogate units are kept the same way.
std::string EscapedCp932FromWide(std::u16string_view text);

// Code page 932 to UTF-16, escapes turned back into their characters.
std::u16string WideFromEscapedCp932(std::string_view narrow);

}  // namespace mv
