#pragma once
// Walking and testing Shift-JIS (code page 932) text by whole characters.
// A byte 0x81-0x9F or 0xE0-0xFC followed by a byte other than NUL starts a
// two-byte character; every other byte is a character of its own. Texts are
// views: nothing here reads past the view's end, and where a rule says a walk
// stops at NUL it also stops at the end of the view.

#include <cstddef>
#include <string>
#include <string_view>

namespace mv {

constexpr bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool IsSjisTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// 1 or 2: the length of the character at pos (pos < text.size()).
inline std::size_t SjisCharLength(std::string_view text, std::size_t pos) {
    return IsSjisLead(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() && text[pos + 1] != '\0' ? 2 : 1;
}

// The offset of the first character whose lead byte has no valid trail byte
// (a lone lead byte at the end, or one followed by NUL or a non-trail byte),
// or text.size() when there is none.
std::size_t FindInvalidSjisChar(std::string_view text);

// Bytes of the first n characters (stops at NUL).
std::size_t SjisByteCount(std::string_view text, std::size_t n);

// True when the first nbytes bytes end on a character boundary before any
// NUL; count receives the number of characters walked.
bool SjisIsWholeChars(std::string_view text, std::size_t nbytes, std::size_t& count);

// Offset of the start of the last character of the first `length` bytes (0
// for a length of 0 or 1).
std::size_t SjisLastCharStart(std::string_view text, std::size_t length);

// First whole-character offset where `character` (one character of one or two
// bytes) stands; npos for none or for an empty character.
std::size_t SjisFindCharacter(std::string_view text, std::string_view character);
// First whole-character offset where the needle's bytes follow; text.size()
// for an empty needle, npos when absent.
std::size_t SjisFindText(std::string_view text, std::string_view needle);
std::size_t SjisFindAsciiChar(std::string_view text, char c);

// Begins with a full-width digit "０" to "９".
bool IsFullWidthDigit(std::string_view text);

// A display copy: ASCII digits become full-width digits and each "-" becomes
// "{-}". A text of 100 bytes or more becomes its first 100 bytes (less one
// when the hundredth byte would split a character) followed by "...", without
// other changes.
std::string ToFullWidthDigitsText(std::string_view text);

// Every character is ASCII white space or the full-width space (true for "").
bool IsBlankText(std::string_view text);
// The text without leading and trailing ASCII white space and full-width spaces.
std::string CopyTrimmed(std::string_view text);

}  // namespace mv
