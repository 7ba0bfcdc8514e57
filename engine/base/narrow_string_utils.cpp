/*
 * Suffix tests, trimming, case folding and word splitting over bytes that may be Shift-JIS.
 * Everything works on single bytes except the one-byte suffix search and lower-casing, which step
 * over double-byte characters from a known starting point. The functions keep no state; the word
 * functions hand their progress back through the cursor or the rest string, so a caller can take
 * words one after another.
 */
#include "engine/base/narrow_string_utils.h"

#include <cstring>

namespace mv {

namespace {

constexpr bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr unsigned char ToUpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
constexpr unsigned char ToLowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

unsigned char At(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// Counting NUL as a non-word byte is what stops the scan in NextWord at the terminator.
bool IsWordByte(unsigned char c) { return c != 0 && !IsNarrowSpace(c); }

template <class Text>
void UpperFrom(Text& text, std::size_t position, std::size_t size) {
    for (std::size_t i = position; i < size && text[i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) text[i] = static_cast<char>(ToUpperAscii(c));
    }
}

template <class Text>
void LowerFrom(Text& text, std::size_t position, std::size_t size) {
    // The position must be the start of a character. From the middle of one, a second byte could
    // be taken for a lead byte and the pairing would be off from there.
    std::size_t i = position;
    while (i < size && text[i] != '\0') {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The bytes 0x83 0x41 are one character whose second byte equals 'A', so both are skipped.
        // A lead byte with nothing after it falls through and stays unchanged, being above 0x7F.
        if (IsShiftJisLeadByte(c) && i + 1 < size && text[i + 1] != '\0') {
            i += 2;
            continue;
        }
        if (c < 0x80) text[i] = static_cast<char>(ToLowerAscii(c));
        ++i;
    }
}

}  // namespace

std::optional<std::size_t> FindSuffixStart(std::string_view text, std::string_view suffix) {
    if (suffix.size() > text.size()) return std::nullopt;
    std::size_t start = text.size() - suffix.size();
    // An empty suffix also returns here with start at the end of the text, so every text ends with
    // it.
    if (suffix.size() != 1) return start;
    // Boundaries can only be found by walking from the front. For the text 0x83 0x5C and the
    // suffix 0x5C, start is 1 but i goes from 0 to 2, so there is no match.
    std::size_t i = 0;
    while (i < start) {
        bool doubleByte = IsShiftJisLeadByte(At(text, i)) && i + 1 < text.size() && text[i + 1] != '\0';
        i += doubleByte ? 2 : 1;
    }
    if (i == start) return start;
    return std::nullopt;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    auto start = FindSuffixStart(text, suffix);
    return start && text.substr(*start) == suffix;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    auto start = FindSuffixStart(text, suffix);
    return start && AsciiEqualNoCase(text.substr(*start), suffix);
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = At(a, i), y = At(b, i);
        if (x == y) continue;
        if (!IsAsciiLetter(x) || !IsAsciiLetter(y) || ToUpperAscii(x) != ToUpperAscii(y)) return false;
    }
    return true;
}

std::string TrimLeadingSpaceNarrow(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsNarrowSpace(At(text, i))) ++i;
    return std::string(text.substr(i));
}

std::string TrimTrailingSpaceNarrow(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsNarrowSpace(At(text, end - 1))) --end;
    return std::string(text.substr(0, end));
}

std::string CollapseWhiteSpaceNarrow(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // Set while inside a run, so that only its first byte writes a blank: "a", tab, newline, "b"
    // becomes "a b".
    bool inSpace = false;
    for (char c : text) {
        if (IsNarrowSpace(static_cast<unsigned char>(c))) {
            if (!inSpace) result.push_back(' ');
            inSpace = true;
        } else {
            result.push_back(c);
            inSpace = false;
        }
    }
    return result;
}

void MakeUpperNarrow(std::string& text, std::size_t position) { UpperFrom(text, position, text.size()); }
void MakeUpperNarrow(char* text, std::size_t position) { UpperFrom(text, position, std::strlen(text)); }
void MakeLowerNarrow(std::string& text, std::size_t position) { LowerFrom(text, position, text.size()); }
void MakeLowerNarrow(char* text, std::size_t position) { LowerFrom(text, position, std::strlen(text)); }

// The cursor must point into NUL-terminated text. Repeated calls walk through the words, and an
// empty result means that none are left.
std::string NextWord(const char*& cursor) {
    while (*cursor != '\0' && IsNarrowSpace(static_cast<unsigned char>(*cursor))) ++cursor;
    const char* start = cursor;
    while (IsWordByte(static_cast<unsigned char>(*cursor))) ++cursor;
    return std::string(start, cursor);
}

std::string SplitOffLastWord(std::string_view text, std::string& rest) {
    // Scans backwards, first over trailing spaces and NULs, then over the word. "ab cd " gives the
    // word "cd" and the rest "ab ", whose trailing blank is kept.
    std::size_t end = text.size();
    while (end > 0 && !IsWordByte(At(text, end - 1))) --end;
    std::size_t start = end;
    while (start > 0 && IsWordByte(At(text, start - 1))) --start;
    if (start == end) {
        rest.clear();
        return std::string();
    }
    // The text is read again after this assignment, so it must not be a view into rest.
    rest.assign(text.substr(0, start));
    return std::string(text.substr(start, end - start));
}

std::string NthWordFromEnd(std::string_view text, int n) {
    std::string current(text);
    std::string rest;
    // Each round drops one word from the end. With "one two three" and n = 1, the first round
    // leaves "one two " and the final split returns "two".
    for (int i = 0; i < n; ++i) {
        if (SplitOffLastWord(current, rest).empty()) return std::string();
        current.swap(rest);
    }
    return SplitOffLastWord(current, rest);
}

}  // namespace mv
