/*
 * Converts mail text to and from base64 and quoted-printable, appending the result to the caller's
 * vector without clearing it. Both quoted-printable Decode overloads go through one template, so a
 * byte vector and a string are read by the same rules. Decoding is lenient: malformed input is
 * turned into bytes or copied through, and the result is true either way. Nothing is remembered
 * between calls, so a text has to be handed over whole, or a group or escape would be cut in two.
 */
#include "mailproxy/mail/transfer_coders.h"

#include <cstddef>

namespace mv::mail {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// '/' has no test of its own and shares the final 63 with bytes outside the alphabet. '=' gives 0,
// so that the fill turns into zero bits.
unsigned Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '=') return 0;
    return 63;
}

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

template <typename Text>
void DecodeQuotedPrintable(const Text& s, std::vector<unsigned char>& out) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // An escape takes three bytes, so the last one or two are copied as they stand; this also
        // keeps s[i + 1] and s[i + 2] in range below.
        if (n - i < 3) {
            for (; i < n; ++i) out.push_back(static_cast<unsigned char>(s[i]));
            break;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c != '=') {
            out.push_back(c);
            ++i;
            continue;
        }
        const auto a = static_cast<unsigned char>(s[i + 1]);
        const auto b = static_cast<unsigned char>(s[i + 2]);
        const int high = HexValue(a);
        const int low = HexValue(b);
        if (high >= 0 && low >= 0) {
            // "=3D" gives 3 * 16 + 13 = 61, the "=" itself; HexValue takes small letters too.
            out.push_back(static_cast<unsigned char>(high * 16 + low));
            i += 3;
        } else if (a == '\r' && b == '\n') {
            // A soft line break: the "=" and the line end both vanish, which joins the two lines.
            i += 3;
        } else if (a == '\r' || a == '\n') {
            i += 2;  // the byte after the line end is read again
        } else {
            out.push_back(c);
            out.push_back(a);
            out.push_back(b);
            i += 3;
        }
    }
}

}  // namespace

bool MailBase64Coder::Decode(const Bytes& source, Bytes& out) const {
    unsigned values[4];
    int count = 0;
    // Packs four 6-bit values into three bytes: "TWFu" is 19, 22, 5, 46 and gives 77, 97, 110,
    // "Man". Positions not filled count as 0, and the zero bytes they lead to are dropped, so
    // "TQ==" gives just "M".
    auto flush = [&] {
        for (int k = count; k < 4; ++k) values[k] = 0;
        const unsigned char bytes[3] = {
            static_cast<unsigned char>(values[0] * 4 + values[1] / 16),
            static_cast<unsigned char>((values[1] % 16) * 16 + values[2] / 4),
            static_cast<unsigned char>((values[2] % 4) * 64 + values[3]),
        };
        for (unsigned char b : bytes)
            if (b != 0) out.push_back(b);
        count = 0;
    };
    for (unsigned char c : source) {
        if (c == '\n') continue;
        values[count++] = Base64Value(c);
        if (count == 4) flush();
    }
    // A last group without its fill is still decoded: "TWE" gives "Ma".
    if (count > 0) flush();
    return true;
}

bool MailBase64Coder::Encode(const Bytes& source, Bytes& out) const {
    // Four characters for every three bytes begun: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve(out.size() + (source.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < source.size(); i += 3) {
        const std::size_t left = source.size() - i;
        const unsigned b0 = source[i];
        const unsigned b1 = left > 1 ? source[i + 1] : 0;
        const unsigned b2 = left > 2 ? source[i + 2] : 0;
        out.push_back(static_cast<unsigned char>(kAlphabet[b0 / 4]));
        out.push_back(static_cast<unsigned char>(kAlphabet[(b0 % 4) * 16 + b1 / 16]));
        out.push_back(static_cast<unsigned char>(left > 1 ? kAlphabet[(b1 % 16) * 4 + b2 / 64] : '='));
        out.push_back(static_cast<unsigned char>(left > 2 ? kAlphabet[b2 % 64] : '='));
    }
    return true;
}

bool MailQuotedPrintableCoder::Decode(const Bytes& source, Bytes& out) const {
    DecodeQuotedPrintable(source, out);
    return true;
}

bool MailQuotedPrintableCoder::Decode(const std::string& source, Bytes& out) const {
    DecodeQuotedPrintable(source, out);
    return true;
}

bool MailQuotedPrintableCoder::Encode(const Bytes& source, Bytes& out) const {
    static const char kHex[] = "0123456789ABCDEF";
    // Characters in the current output line; 0 means that the next one stands at a line start.
    int count = 0;
    bool lastBlank = false;
    auto put = [&](unsigned char c) { out.push_back(c); };
    auto encoded = [&](unsigned char c) {
        put('=');
        put(static_cast<unsigned char>(kHex[c >> 4]));
        put(static_cast<unsigned char>(kHex[c & 15]));
        count += 3;
        lastBlank = false;
    };
    const std::size_t n = source.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = source[i];
        if (c == '\r' || c == '\n') {
            // A blank may not end a line, so a soft break is put after it and the real line end
            // follows on a line of its own.
            if (lastBlank) {
                put('=');
                put('\r');
                put('\n');
            }
            put('\r');
            put('\n');
            // CR LF is one line end; a lone CR or LF also goes out as CR LF.
            if (c == '\r' && i + 1 < n && source[i + 1] == '\n') ++i;
            count = 0;
            lastBlank = false;
            continue;
        }
        bool protect = false;
        if (count == 0 && c == '.') protect = true;
        if (count == 0 && c == 'F') {
            static const char kRest[] = "rom ";
            protect = true;
            // Input that ends inside the word counts as a match, so a final "Fr" becomes "=46r".
            for (std::size_t k = 0; k < 4 && i + 1 + k < n; ++k)
                if (source[i + 1 + k] != static_cast<unsigned char>(kRest[k])) protect = false;
        }
        if (protect) {
            encoded(c);
        } else if ((c >= '!' && c <= '<') || (c >= '>' && c <= '~')) {
            put(c);
            ++count;
            lastBlank = false;
        } else if (c == ' ' || c == '\t') {
            put(c);
            ++count;
            lastBlank = true;
        } else {
            encoded(c);
        }
        // At most 72 characters stood here before the last step, which added up to 3; with the "="
        // that makes 76 at most.
        if (count >= 73) {
            put('=');
            put('\r');
            put('\n');
            count = 0;
            lastBlank = false;
        }
    }
    return true;
}

}  // namespace mv::mail
