#pragma once
// Classes of single UTF-16 units, as the C library's wide-character tests
// give them for Unicode text. A surrogate unit belongs to no class.

namespace mv {

bool IsUnicodeSpace(char16_t unit);
bool IsWideUpper(char16_t unit);
bool IsWideLower(char16_t unit);
bool IsWidePunct(char16_t unit);
bool IsWideDigit(char16_t unit);
bool IsWideAlpha(char16_t unit);
bool IsWideAlnum(char16_t unit);

}  // namespace mv
