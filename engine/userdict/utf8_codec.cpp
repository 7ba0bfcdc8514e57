/*
 * Converts texts between UTF-16 and their byte form, one unit at a time with no pairing of
 * surrogates. The reader takes the sequence length from the lead byte, sums the raw bytes, and
 * removes all the marker bits with one subtraction.
 */
#include "engine/userdict/utf8_codec.h"

#include <cstdint>

namespace mv {

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // No unit takes more than three bytes, so the string does not regrow.
    out.reserve(text.size() * 3);
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    // Offsets of the sums v = v * 64 + byte for sequences of 1 to 6 bytes.
    static constexpr std::uint32_t kOffsets[6] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
    std::u16string out;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != '\0') {
        auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : 6;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < length; ++k) {
            if (i + k >= bytes.size() || bytes[i + k] == '\0') return out;
            value = value * 64 + static_cast<unsigned char>(bytes[i + k]);
        }
        // For C3 A9 the sum is 0xC3 * 64 + 0xA9 = 0x3169, and less 0x3080 that leaves 0xE9. A
        // six-byte sum wraps, which the unsigned subtraction undoes.
        value -= kOffsets[length - 1];
        out += value > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(value);
        i += length;
    }
    return out;
}

}  // namespace mv
