#pragma once
// Helpers over narrow text in code page 932 (Shift-JIS). Case folding and
// character classes are those of the "C" locale: only ASCII letters change
// case, and no byte of 0x80 or above is ever white space.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

// 0x09 to 0x0D and 0x20.
constexpr bool IsNarrowSpace(unsigned char byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

// 0x81 to 0x9F and 0xE0 to 0xFC.
constexpr bool IsShiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Where the suffix would begin in the text, or none when it is longer. A
// one-byte suffix must begin on a character boundary (so it never matches
// the second byte of a final double-byte character); longer suffixes are not
// checked for a boundary.
std::optional<std::size_t> FindSuffixStart(std::string_view text, std::string_view suffix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// Same length, and every pair of bytes equal or both ASCII letters equal
// after upper-casing.
bool AsciiEqualNoCase(std::string_view a, std::string_view b);

std::string TrimLeadingSpaceNarrow(std::string_view text);
std::string TrimTrailingSpaceNarrow(std::string_view text);
// Every white-space byte becomes a blank and every run becomes one blank;
// leading and trailing runs are reduced, not removed.
std::string CollapseWhiteSpaceNarrow(std::string_view text);

// In place, from position to the end of the string (or its first NUL).
// Upper-casing steps byte by byte, so the ASCII-range second byte of a
// double-byte character is upper-cased too; lower-casing steps character by
// character and leaves both bytes of a double-byte character alone.
void MakeUpperNarrow(std::string& text, std::size_t position);
void MakeUpperNarrow(char* text, std::size_t position);
void MakeLowerNarrow(std::string& text, std::size_t position);
void MakeLowerNarrow(char* text, std::size_t position);

// A word is a run of bytes that are neither white space nor NUL.
// Skips white space at the cursor and returns the following word (empty at
// the end); the cursor is left on the byte after the word.
std::string NextWord(const char*& cursor);
// The last word of the text (trailing white space ignored); rest receives
// everything before the word. A text without a word gives two empty strings.
std::string SplitOffLastWord(std::string_view text, std::string& rest);
// n = 0: the last word; n = 1: the one before it; empty with too few words.
std::string NthWordFromEnd(std::string_view text, int n);

}  // namespace mv
