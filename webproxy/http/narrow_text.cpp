/*
 * Helpers for header and URL text that work on bytes: slicing, searching, changing ASCII case,
 * trimming, cutting at "|" and reading numbers. SplitURL builds on them to take an address apart.
 * The two Make functions edit their argument, while the other text functions return copies.
 * Positions beyond the end get a defined answer instead of an exception, but that answer differs
 * from function to function.
 */
#include "webproxy/http/narrow_text.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace mv::webproxy {

namespace {

// The range test keeps bytes of multibyte characters from counting as spaces, whatever the locale.
bool IsAsciiSpace(unsigned char c) { return c < 0x80 && std::isspace(c); }

// The pattern must not be empty, or the position would never advance and the loop would not end.
// Replaced text is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find(from, at);
        out.append(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
        if (found == std::string_view::npos) return out;
        out.append(to);
        at = found + from.size();
    }
}

}  // namespace

std::string LeftBytes(std::string_view text, std::size_t n) { return std::string(text.substr(0, n)); }

std::string RightBytes(std::string_view text, std::size_t n) {
    // Testing the size first also keeps the subtraction from wrapping below zero.
    return std::string(n >= text.size() ? text : text.substr(text.size() - n));
}

std::string BytesFrom(std::string_view text, std::size_t position) {
    if (position >= text.size()) return {};
    const std::string_view rest = text.substr(position);
    // The result stops at the first zero byte, if there is one.
    return std::string(rest.substr(0, rest.find('\0')));
}

std::string MidBytes(std::string_view text, std::size_t position, std::size_t n) {
    // A position at or past the end returns the whole text, where BytesFrom returns nothing.
    if (position >= text.size()) return std::string(text);
    return std::string(text.substr(position, n));
}

long FindFrom(std::string_view text, std::string_view pattern, std::size_t start) {
    if (start > text.size()) return -1;
    // An empty pattern may still match exactly at the end; any other pattern cannot.
    if (!pattern.empty() && start >= text.size()) return -1;
    const std::size_t at = text.find(pattern, start);
    return at == std::string_view::npos ? -1 : static_cast<long>(at);
}

void MakeLowerNarrowAscii(std::string& text, std::size_t start) {
    for (std::size_t i = start; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c + ('a' - 'A'));
    }
}

void MakeUpperNarrow(std::string& text, std::size_t start) {
    for (std::size_t i = start; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - ('a' - 'A'));
    }
}

std::string TrimLeadingSpaceNarrow(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[i]))) ++i;
    return std::string(text.substr(i));
}

std::string TrimTrailingSpaceNarrow(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && IsAsciiSpace(static_cast<unsigned char>(text[n - 1]))) --n;
    return std::string(text.substr(0, n));
}

std::string ThroughLastBar(std::string_view text) {
    const std::size_t bar = text.rfind('|');
    // For "a|b|h" this gives "a|b|" and AfterLastBar gives "h"; together they make up the text
    // again.
    return bar == std::string_view::npos ? std::string() : std::string(text.substr(0, bar + 1));
}

std::string AfterLastBar(std::string_view text) {
    const std::size_t bar = text.rfind('|');
    return std::string(bar == std::string_view::npos ? text : text.substr(bar + 1));
}

std::string LowerAscii(std::string_view text) {
    std::string copy(text);
    MakeLowerNarrowAscii(copy);
    return copy;
}

// Reads spaces, one optional sign and then digits up to the first other byte: " -12ab" gives -12,
// and text without a number gives 0.
long long LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Saturates instead of overflowing.
        if (value > (LLONG_MAX - 9) / 10) {
            value = LLONG_MAX;
            continue;
        }
        value = value * 10 + (text[i] - '0');
    }
    // The capped value can be negated without overflow, because -LLONG_MAX still fits.
    return negative ? -value : value;
}

SplitURLParts SplitURL(std::string_view url) {
    // Encoded bars are decoded before the split, so "a%7Ch/x" yields the host "a|h", in which the
    // bar functions can find the prefix.
    const std::string copy = ReplaceAll(ReplaceAll(url, "%7C", "|"), "%7c", "|");
    SplitURLParts parts;
    const std::size_t scheme = copy.find("://");
    const std::size_t query = copy.find('?');
    std::size_t restStart = 0;
    if (scheme != std::string::npos && (query == std::string::npos || query > scheme)) {
        parts.scheme = copy.substr(0, scheme);
        restStart = scheme + 3;
    }
    const std::string rest = copy.substr(restStart);
    std::size_t slash = rest.find('/');
    // An absolute URI without a path names the host's root (its query kept).
    const std::size_t question = rest.find('?');
    const bool rootOnly = restStart != 0 && (slash == std::string::npos || question < slash);
    if (rootOnly) slash = std::min(question, rest.size());
    // Without a scheme or a slash, the whole text becomes the path and the host stays empty.
    if (slash == std::string::npos) slash = 0;
    parts.path = rootOnly ? "/" + rest.substr(slash) : rest.substr(slash);
    parts.host = rest.substr(0, slash);
    const std::size_t colon = parts.host.find(':');
    parts.hasPort = colon != std::string::npos;
    if (parts.hasPort) {
        const std::string after = parts.host.substr(colon + 1);
        parts.host.resize(colon);
        // "h:" sets hasPort but leaves the port at its initial value.
        if (!after.empty()) {
            const long long port = LeadingNumber(after);
            // A number too large for an int becomes 0 instead of being cut down to some other
            // port.
            parts.port = port < INT_MIN || port > INT_MAX ? 0 : static_cast<int>(port);
        }
    }
    return parts;
}

}  // namespace mv::webproxy
