/*
 * Walks Shift-JIS text by whole characters, so that a trail byte is not taken for an ASCII mark or
 * for part of a blank. The searches and copies step forward from the start with SjisCharLength,
 * because a byte's role depends on the one before it. SjisLastCharStart instead steps back just
 * far enough to find a sure boundary. No function keeps state, and offsets are in bytes.
 */
#include "engine/generation/text/sjis_text.h"

namespace mv {
namespace {

constexpr char kFullWidthSpace[] = "\x81\x40";

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of a blank character at pos (ASCII white space or the full-width
// space), or 0 when the character there is no blank.
std::size_t BlankLength(std::string_view text, std::size_t pos) {
    if (IsAsciiSpace(static_cast<unsigned char>(text[pos]))) return 1;
    // substr stops at the end of the view, so a lone 0x81 there compares unequal and nothing past
    // it is read. pos must be the start of a character.
    if (text.substr(pos, 2) == kFullWidthSpace) return 2;
    return 0;
}

}  // namespace

std::size_t FindInvalidSjisChar(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsSjisLead(static_cast<unsigned char>(text[i]))) continue;
        // This test is stricter than SjisCharLength, which takes any byte but NUL as a trail: 82
        // 20 is walked as one character but reported here.
        if (i + 1 >= text.size() || !IsSjisTrail(static_cast<unsigned char>(text[i + 1]))) return i;
        ++i;
    }
    return text.size();
}

std::size_t SjisByteCount(std::string_view text, std::size_t n) {
    std::size_t pos = 0;
    // When n is larger than the number of characters, the result is the offset of the NUL or of
    // the end.
    for (; n > 0 && pos < text.size() && text[pos] != '\0'; --n) pos += SjisCharLength(text, pos);
    return pos;
}

bool SjisIsWholeChars(std::string_view text, std::size_t nbytes, std::size_t& count) {
    count = 0;
    std::size_t pos = 0;
    while (pos < nbytes) {
        if (pos >= text.size() || text[pos] == '\0') return false;
        pos += SjisCharLength(text, pos);
        ++count;
    }
    // A character that straddles nbytes carries pos past it: for 食 and nbytes 1, pos is 2 and the
    // result is false, with count already 1.
    return pos == nbytes;
}

std::size_t SjisLastCharStart(std::string_view text, std::size_t length) {
    if (length > text.size()) length = text.size();
    if (length <= 1) return 0;
    if (IsSjisLead(static_cast<unsigned char>(text[length - 1]))) return length - 2;
    // The run of lead-valued bytes before the last byte decides by its parity;
    // walk forward from its start.
    std::size_t runStart = length - 1;
    while (runStart > 0 && IsSjisLead(static_cast<unsigned char>(text[runStart - 1]))) --runStart;
    std::string_view head = text.substr(0, length);
    // The byte before runStart is not lead-valued, so it ends a character and the walk can begin
    // here. In 82 41 the last byte is a trail and the result is 0; in 82 82 41 the first two bytes
    // pair up and the result is 2.
    std::size_t pos = runStart, last = runStart;
    while (pos < length) {
        last = pos;
        pos += SjisCharLength(head, pos);
    }
    return last;
}

std::size_t SjisFindCharacter(std::string_view text, std::string_view character) {
    if (character.empty()) return std::string_view::npos;
    // Comparing only at character starts keeps trail bytes out: in 本{ (96 7B 7B) the brace is
    // found at 2, not at 1.
    for (std::size_t pos = 0; pos < text.size(); pos += SjisCharLength(text, pos))
        if (text.substr(pos, character.size()) == character) return pos;
    return std::string_view::npos;
}

std::size_t SjisFindText(std::string_view text, std::string_view needle) {
    if (needle.empty()) return text.size();
    for (std::size_t pos = 0; pos < text.size(); pos += SjisCharLength(text, pos))
        if (text.substr(pos, needle.size()) == needle) return pos;
    return std::string_view::npos;
}

std::size_t SjisFindAsciiChar(std::string_view text, char c) { return SjisFindCharacter(text, std::string_view(&c, 1)); }

bool IsFullWidthDigit(std::string_view text) {
    // char may be signed, so the bytes are cast before they are compared with values above 0x7F.
    return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0x82 &&
           static_cast<unsigned char>(text[1]) >= 0x4F && static_cast<unsigned char>(text[1]) <= 0x58;
}

std::string ToFullWidthDigitsText(std::string_view text) {
    constexpr std::size_t kLimit = 100;
    // A text of exactly 100 bytes is cut too. When 99 bytes are taken and a two-byte character
    // follows, it would reach 101, so the copy keeps 99.
    if (text.size() >= kLimit) {
        // Never leave half a character before the dots.
        std::size_t cut = 0;
        while (cut < kLimit && cut + SjisCharLength(text, cut) <= kLimit) cut += SjisCharLength(text, cut);
        return std::string(text.substr(0, cut)) + "...";
    }
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = SjisCharLength(text, pos);
        const char c = text[pos];
        if (n == 1 && c >= '0' && c <= '9') {
            out += '\x82';
            // The full-width digits are consecutive from 0x4F: for "7" the byte is 0x4F + 7 =
            // 0x56, giving 82 56.
            out += static_cast<char>(0x4F + (c - '0'));
        } else if (n == 1 && c == '-') {
            out += "{-}";
        } else {
            out.append(text.substr(pos, n));
        }
        pos += n;
    }
    return out;
}

bool IsBlankText(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = BlankLength(text, pos);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

std::string CopyTrimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = BlankLength(text, begin);
        if (n == 0) break;
        begin += n;
    }
    // Trailing blanks: walk by characters so a trail byte 0x40 is never taken
    // for half a full-width space.
    std::size_t end = begin, pos = begin;
    while (pos < text.size()) {
        const std::size_t n = SjisCharLength(text, pos);
        // end moves past each character that is not blank, so blanks inside the text are kept and
        // those after the last one are cut. In an all-blank text end stays at begin and the copy
        // is empty.
        if (BlankLength(text, pos) == 0) end = pos + n;
        pos += n;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace mv
