#pragma once
// Comparisons of narrow headwords. Narrow texts are single-byte or Shift-JIS:
// a lead byte (0x81-0x9F, 0xE0-0xFC) takes the following byte with it, and
// that trail byte is never case-folded even when it looks like an ASCII
// letter. Only ASCII A-Z fold (to a-z).

#include <cstddef>
#include <string>

namespace mv {

constexpr bool IsSjisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

constexpr unsigned char FoldAsciiUpper(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whole-string comparison in dictionary order: < 0, 0 or > 0.
int StrICmpSJIS(const char* a, const char* b);

// The same over at most n bytes.
int StrNICmpSJIS(const char* a, const char* b, std::size_t n);

// The same rule over two ranges without terminators; a range used up first
// compares low (-1), the other way round high (1).
int CompareRangesNoCaseSJIS(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd);

// Same length and, byte by byte, equal or a's ASCII capital lowered is b's
// byte. A double-byte character of a needs an equal lead byte only.
bool EqualsAsLowercaseSJIS(const char* a, const char* b);
bool EqualsAsLowercaseSJIS(const char* a, const std::string& b);

// a's first word lowered equals b's first word (words end at NUL or ASCII
// white space).
bool FirstWordEqualsLowercase(const char* a, const char* b);

// Where s ends with suffix, never inside a double-byte character; null when
// it does not. An empty suffix matches at the end of s.
const char* FindSuffixSJIS(const char* s, const char* suffix);

}  // namespace mv
