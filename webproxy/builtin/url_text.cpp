/*
 * Splits, decodes and escapes URL text with functions that share no state and report no errors:
 * malformed input still gives a defined result. A query string is split at "&", then each piece is
 * cut at its first "=", trimmed and stored. Decoding and escaping each make one pass over the
 * bytes.
 */
#include "webproxy/builtin/url_text.h"

#include <cstring>

namespace mv::webproxy {
namespace {

// The result is a view into the argument, so it must not outlive that text. All-blank text returns
// early, since substr would throw for a start of npos.
std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// "%" is let through, so an address that is already percent-encoded is not encoded a second time.
// The range test must come first: strchr would find a zero byte at the end of its list.
bool StaysInAddress(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::strchr("\"'<>\\`{}^", c) == nullptr;
}

}  // namespace

// Each round cuts off the text up to the next separator, so n separators give n + 1 pieces, empty
// ones included.
std::vector<std::string> SplitAtChar(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    for (;;) {
        const std::size_t at = text.find(separator);
        pieces.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

void AddQueryParameter(std::string_view piece, QueryMap& map) {
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) return;
    map[std::string(Trim(piece.substr(0, equals)))] = std::string(Trim(piece.substr(equals + 1)));
}

QueryMap ParseQueryString(std::string_view query) {
    QueryMap map;
    for (const std::string& piece : SplitAtChar(query, '&')) AddQueryParameter(piece, map);
    return map;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// '4' and 'F' give 0x40 | 0x0F = 0x4F. The masks reduce the -1 of a non-digit to 0xF0 or 0x0F, so
// it cannot spill into the other half.
unsigned char HexPairByte(char high, char low) {
    return static_cast<unsigned char>(((HexDigitValue(high) << 4) & 0xFF) | (HexDigitValue(low) & 15));
}

bool HasPercentEscape(std::string_view text) {
    const std::size_t at = text.find('%');
    return at != std::string_view::npos && at + 2 < text.size() && HexDigitValue(text[at + 1]) >= 0 &&
           HexDigitValue(text[at + 2]) >= 0;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both following characters must exist, so a "%" among the last two characters is copied
        // unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(HexPairByte(text[i + 1], text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string TextBeforeLastDot(std::string_view text) {
    const std::size_t dot = text.rfind('.');
    return std::string(dot == std::string_view::npos ? text : text.substr(0, dot));
}

std::string EscapeAddressForAttribute(std::string_view address) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (const char c : address) {
        // The unsigned value is needed for the table lookup: a byte such as 0xE6 must give the
        // indexes 14 and 6, where a signed char could be negative.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&') {
            out += "&amp;";
        } else if (StaysInAddress(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string EscapeAddressForScriptInAttribute(std::string_view address) {
    // Percent-encoding leaves no quote, backslash or angle bracket to escape.
    return EscapeAddressForAttribute(address);
}

}  // namespace mv::webproxy
