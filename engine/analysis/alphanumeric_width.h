#pragma once
// Letters and digits between their full-width (Japanese) and half-width
// (ASCII) forms. Kana, kanji and symbols are never changed.

#include <string>

namespace mv {

// Both return whether any character was converted; the text is left as it
// was when none was.
bool ToHalfWidthAlphanumerics(std::u16string& text);
bool ToFullWidthAlphanumerics(std::u16string& text);

}  // namespace mv
