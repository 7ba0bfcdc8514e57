/*
 * Converts between UTF-16 and code page 932, carrying what the code page would lose as pairs of
 * user-defined characters. A pair holds the code point as two digits in base 1880. Encoding tries
 * the whole text first and goes character by character only when that fails; decoding converts
 * everything, then folds the pairs back.
 */
#include "engine/base/escaped_cp932_text.h"

#include <algorithm>

#include "platform/win32/codepage.h"

namespace mv {

namespace {

constexpr char32_t kAreaFirst = 0xE000;
constexpr char32_t kAreaSize = 1880;  // U+E000-U+E757: 10 lead bytes of 188 characters
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool InArea(char32_t unit) { return unit >= kAreaFirst && unit < kAreaFirst + kAreaSize; }
bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// U+1F600 is 128512 = 68 * 1880 + 672, so it becomes U+E044 U+E2A0. The largest code point gives a
// first digit of 592, so both digits stay inside the area.
void AppendEscape(char32_t codePoint, std::string& out) {
    const std::u16string pair{static_cast<char16_t>(kAreaFirst + codePoint / kAreaSize),
                              static_cast<char16_t>(kAreaFirst + codePoint % kAreaSize)};
    out += ToNarrow(pair, CP_SJIS);
}

// The character as code page 932 when it comes back from there unchanged.
bool AppendIfKept(std::u16string_view character, std::string& out) {
    std::string narrow;
    std::u16string back;
    // Converting back catches a substitute character that the code page accepted in place of the
    // original.
    if (!TryToNarrow(character, CP_SJIS, narrow) || !TryToWide(narrow, CP_SJIS, back) || back != character)
        return false;
    out += narrow;
    return true;
}

}  // namespace

std::string EscapedCp932FromWide(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
        for (char16_t c : text) out.push_back(static_cast<char>(c));
        return out;
    }
    // Most text holds nothing to escape: one conversion and its check.
    std::u16string back;
    if (std::none_of(text.begin(), text.end(), [](char16_t c) { return InArea(c); }) &&
        TryToNarrow(text, CP_SJIS, out) && TryToWide(out, CP_SJIS, back) && back == text) {
        return out;
    }
    // The failed attempt may have left converted text in out.
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            ++i;
            continue;
        }
        if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
            AppendEscape(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00), out);
            i += 2;
            continue;
        }
        // A character of the area is escaped even if the code page keeps it, or decoding could
        // take it for half of a pair. A lone surrogate that fails the round trip is escaped by its
        // own unit value.
        if (InArea(unit) || !AppendIfKept(text.substr(i, 1), out)) AppendEscape(unit, out);
        ++i;
    }
    return out;
}

std::u16string WideFromEscapedCp932(std::string_view narrow) {
    const std::u16string wide = ToWide(narrow, CP_SJIS);
    std::u16string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (InArea(unit) && i + 1 < wide.size() && InArea(wide[i + 1])) {
            const char32_t codePoint = (unit - kAreaFirst) * kAreaSize + (wide[i + 1] - kAreaFirst);
            // Two area characters can number more than U+10FFFF; then the first is copied as it
            // stands and the second is tried as the start of another pair.
            if (codePoint <= kLastCodePoint) {
                if (codePoint >= 0x10000) {
                    out.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
                    out.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
                } else {
                    out.push_back(static_cast<char16_t>(codePoint));
                }
                // Skips the second half of the pair; the loop steps over the first.
                ++i;
                continue;
            }
        }
        out.push_back(unit);
    }
    return out;
}

}  // namespace mv
