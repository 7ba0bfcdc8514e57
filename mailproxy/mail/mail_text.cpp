/*
 * Compares, upper-cases, widens and trims byte strings, with the case and width conversions aware
 * of Shift_JIS. Those conversions walk the text from its start and ask IsShiftJISPair at each
 * position, since a trail byte can look like an ASCII letter and is recognisable only by the byte
 * before it. A lead byte without a valid trail is handled as a single byte.
 */
#include "mailproxy/mail/mail_text.h"

#include <cctype>

#include "mailproxy/mail/width_tables.h"

namespace mv::mail {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: toupper is undefined for the negative values a signed char gives bytes
        // from 0x80 up.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IsShiftJISPair(unsigned char first, unsigned char second) {
    // The gap from 0xA0 to 0xDF keeps single-byte katakana from being read as lead bytes.
    const bool lead = (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEF);
    const bool trail = (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC);
    return lead && trail;
}

std::string ToUpperSJIS(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (i + 1 < text.size() && IsShiftJISPair(c, static_cast<unsigned char>(text[i + 1]))) {
            auto second = static_cast<unsigned char>(text[i + 1]);
            // Full-width small letters lie 0x21 above their capitals, so 0x82 0x81 becomes 0x82
            // 0x60.
            if (c == 0x82 && second >= 0x81 && second <= 0x9A) second = static_cast<unsigned char>(second - 0x21);
            out += static_cast<char>(c);
            out += static_cast<char>(second);
            // Skipping the trail byte protects pairs such as 0x83 0x61, whose second byte would
            // otherwise be changed as the letter "a".
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string ToFullWidth(std::string_view text) {
    std::string out;
    // No input byte grows to more than two, so this reservation suffices.
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (i + 1 < text.size() && IsShiftJISPair(c, static_cast<unsigned char>(text[i + 1]))) {
            out.append(text.substr(i, 2));
            ++i;
            continue;
        }
        const char* wide = FullWidthForm(c);
        if (wide) {
            out.append(wide, 2);
        } else {
            // A byte without a full-width form is kept, so the result may still hold single bytes.
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string TrimLeft(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return std::string(text.substr(i));
}

// In the C locale white space lies below 0x40, the lowest trail byte, so trimming there cannot
// split a pair.
std::string TrimRight(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
    return std::string(text.substr(0, n));
}

std::string BytesToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes StringToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

void AppendBytes(Bytes& bytes, const unsigned char* begin, const unsigned char* end) {
    bytes.insert(bytes.end(), begin, end);
}

std::string UpperSingleByte(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (i + 1 < out.size() && IsShiftJISPair(c, static_cast<unsigned char>(out[i + 1]))) {
            // Unlike in ToUpperSJIS, pairs pass untouched, so full-width small letters stay small.
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace mv::mail
