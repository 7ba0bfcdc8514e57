/*
 * Converts UTF-16 text between half-width and full-width forms and between the two kana scripts;
 * other characters pass through unchanged. One table serves both width directions: it is indexed
 * when widening and searched when narrowing. Voiced and semi-voiced letters are not in it but come
 * from the order of the katakana block, where ガ is カ + 1 and パ is ハ + 2.
 */
#include "platform/win32/japanese_width.h"

#include <array>

namespace mv::win32 {

namespace {

constexpr char16_t kHalfKatakanaFirst = u'\uFF61';
constexpr char16_t kHalfKatakanaLast = u'\uFF9F';
constexpr char16_t kHalfVoiced = u'\uFF9E';
constexpr char16_t kHalfSemiVoiced = u'\uFF9F';

// U+FF61 to U+FF9F in order: their full-width forms.
constexpr std::u16string_view kFullOfHalfKatakana =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
// ToFullWidth indexes the table by c - kHalfKatakanaFirst with no bounds check, so it must have
// exactly 63 entries.
static_assert(kFullOfHalfKatakana.size() == kHalfKatakanaLast - kHalfKatakanaFirst + 1);

// Latin-1 symbols with full-width forms in U+FFE0 to U+FFE5.
constexpr std::array<std::pair<char16_t, char16_t>, 6> kSymbols{{
    {u'\u00A2', u'\uFFE0'}, {u'\u00A3', u'\uFFE1'}, {u'\u00AC', u'\uFFE2'},
    {u'\u00AF', u'\uFFE3'}, {u'\u00A6', u'\uFFE4'}, {u'\u00A5', u'\uFFE5'},
}};

constexpr std::u16string_view kVoiceable = u"カキクケコサシスセソタチツテトハヒフヘホウ";
constexpr std::u16string_view kSemiVoiceable = u"ハヒフヘホ";

bool TakesVoicedMark(char16_t c) { return kVoiceable.find(c) != std::u16string_view::npos; }
bool TakesSemiVoicedMark(char16_t c) { return kSemiVoiceable.find(c) != std::u16string_view::npos; }

// ウ + 1 is the small ェ, so ヴ needs its own case.
char16_t Voiced(char16_t c) { return c == u'ウ' ? u'ヴ' : static_cast<char16_t>(c + 1); }

// The half-width form of a full-width katakana letter or mark, or 0.
char16_t HalfOf(char16_t c) {
    const auto at = kFullOfHalfKatakana.find(c);
    // 0 can stand for "none" because a letter that is found gives at least U+FF61.
    return at == std::u16string_view::npos ? 0 : static_cast<char16_t>(kHalfKatakanaFirst + at);
}

}  // namespace

std::u16string ToFullWidth(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u' ') {
            out.push_back(u'\u3000');
        } else if (c >= 0x21 && c <= 0x7E) {
            // 'A' (0x41) becomes U+FF21. The space is handled apart because this offset would turn
            // it into U+FF00 instead of U+3000.
            out.push_back(static_cast<char16_t>(c - 0x21 + 0xFF01));
        } else if (c >= kHalfKatakanaFirst && c <= kHalfKatakanaLast) {
            char16_t full = kFullOfHalfKatakana[c - kHalfKatakanaFirst];
            const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
            // ｶ followed by ﾞ becomes the single letter ガ, and ++i skips the mark. A mark that the
            // letter cannot take is left for the next round and widened alone, so ｱﾞ gives ア゛.
            if (next == kHalfVoiced && TakesVoicedMark(full)) {
                full = Voiced(full);
                ++i;
            } else if (next == kHalfSemiVoiced && TakesSemiVoicedMark(full)) {
                full = static_cast<char16_t>(full + 2);
                ++i;
            }
            out.push_back(full);
        } else {
            char16_t mapped = c;
            for (const auto& [half, full] : kSymbols)
                if (c == half) mapped = full;
            out.push_back(mapped);
        }
    }
    return out;
}

std::u16string ToHalfWidth(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c == u'\u3000') {
            out.push_back(u' ');
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            out.push_back(static_cast<char16_t>(c - 0xFF01 + 0x21));
        } else if (char16_t half = HalfOf(c)) {
            out.push_back(half);
        } else if (c == u'ヴ') {
            out += u"\uFF73\uFF9E";
        } else if (c - 1 != u'ウ' && TakesVoicedMark(static_cast<char16_t>(c - 1))) {
            // ガ is recognised by カ one code point below it and written as ｶ and ﾞ, so the result
            // can be longer than the input.
            out.push_back(HalfOf(static_cast<char16_t>(c - 1)));
            out.push_back(kHalfVoiced);
        } else if (TakesSemiVoicedMark(static_cast<char16_t>(c - 2))) {
            out.push_back(HalfOf(static_cast<char16_t>(c - 2)));
            out.push_back(kHalfSemiVoiced);
        } else {
            char16_t mapped = c;
            for (const auto& [half, full] : kSymbols)
                if (c == full) mapped = half;
            out.push_back(mapped);
        }
    }
    return out;
}

std::u16string ToKatakana(std::u16string_view text) {
    std::u16string out(text);
    // The two scripts lie 0x60 apart, iteration marks included: あ (U+3042) becomes ア (U+30A2).
    for (char16_t& c : out)
        if ((c >= u'\u3041' && c <= u'\u3096') || c == u'\u309D' || c == u'\u309E') c = static_cast<char16_t>(c + 0x60);
    return out;
}

std::u16string ToHiragana(std::u16string_view text) {
    std::u16string out(text);
    // ヷ to ヺ (U+30F7 to U+30FA) lie outside the range because no hiragana stands 0x60 below them;
    // half-width katakana also stays as it is.
    for (char16_t& c : out)
        if ((c >= u'\u30A1' && c <= u'\u30F6') || c == u'\u30FD' || c == u'\u30FE') c = static_cast<char16_t>(c - 0x60);
    return out;
}

}  // namespace mv::win32
