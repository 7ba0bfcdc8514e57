#pragma once
// Character sets of languages and the display names of code pages and of the
// user-interface languages, as menus and messages show them.

#include <string>

namespace mv::client {

// Character sets of the font descriptions.
inline constexpr int kAnsiCharset = 0;
inline constexpr int kDefaultCharset = 1;
inline constexpr int kShiftJisCharset = 128;
inline constexpr int kHangulCharset = 129;
inline constexpr int kChineseBig5Charset = 136;
inline constexpr int kArabicCharset = 178;
inline constexpr int kRussianCharset = 204;

// The character set of an engine-list language word ("Japanese" 128, ...;
// exact spelling), 0 for any other.
int CharsetForLanguage(const std::string& language);

// "<number>  <name>" in the user-interface language (0 English, 1 Japanese,
// any other Spanish) for a known code-page number text (compared exactly),
// else the text alone.
std::string CodePageDisplayName(const std::string& codePage, int language);

// "English", "Japanese", "Spanish" for 0, 1, 2; "English" for any other.
std::string MenuLanguageName(int language);

// The integer as "%d" would write it.
std::string IntToString(int value);

}  // namespace mv::client
