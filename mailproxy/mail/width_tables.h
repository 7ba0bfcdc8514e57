#pragma once
// Full-width forms of code page 932's single bytes, generated from
// data/full_width_ascii.txt and data/half_width_kana.txt.

namespace mv::mail {

// The two bytes (lead first, not NUL-terminated) of the full-width form of a
// printable ASCII byte or a half-width katakana; null for any other byte.
const char* FullWidthForm(unsigned char byte);

enum class KanaMark { None, Voiced, SemiVoiced };
// The full-width katakana of a half-width one (0xA1-0xDF), plain or with
// its sound mark joined; null when no such form exists.
const char* KanaForm(unsigned char byte, KanaMark mark);

}  // namespace mv::mail
