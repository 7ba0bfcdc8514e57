#pragma once
// Helpers over wide (UTF-16) text. Case folding is that of the "C" locale:
// only ASCII letters change case.

#include <cstddef>
#include <string>
#include <string_view>

namespace mv {

// U+0009 to U+000D and U+0020 among the first 256 units (not U+0085 nor
// U+00A0); above U+00FF whatever the platform's character types mark as
// space, U+3000 among them.
bool IsWideSpace(char16_t unit);

// Compares count units of buffer with the first n units of text (n negative:
// all of text up to its NUL), folding ASCII case; true only when no pair
// differs and both run out together.
bool WideEqualNoCaseN(const char16_t* buffer, int count, const char16_t* text, int n);

std::u16string TrimLeadingSpace(std::u16string_view text);
std::u16string TrimTrailingSpace(std::u16string_view text);
// Every white-space unit becomes U+0020 and every run becomes one; leading
// and trailing runs are reduced, not removed.
std::u16string CollapseWhiteSpace(std::u16string_view text);

// The first count units, or the whole text when it is not longer.
std::u16string LeftChars(std::u16string_view text, std::size_t count);
// The units from position up to the end (or the first NUL); empty when
// position is at or past it.
std::u16string CharsFrom(std::u16string_view text, std::size_t position);

// In place, from position to the end of the string.
void MakeUpperFrom(std::u16string& text, std::size_t position);
void MakeLowerFrom(std::u16string& text, std::size_t position);

}  // namespace mv
