#pragma once
// The Japanese half-width and full-width forms and the two kana scripts, as
// the width and kana flags of LCMapString map them.

#include <string>
#include <string_view>

namespace mv::win32 {

// ASCII and its symbols to full width, half-width katakana to full width
// (a voiced or semi-voiced mark joins the letter before it).
std::u16string ToFullWidth(std::u16string_view text);
// The reverse; voiced letters become the letter and a separate mark.
std::u16string ToHalfWidth(std::u16string_view text);
std::u16string ToKatakana(std::u16string_view text);
std::u16string ToHiragana(std::u16string_view text);

}  // namespace mv::win32
