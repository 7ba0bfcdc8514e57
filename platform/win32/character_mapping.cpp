// LCMapString and GetStringType.

#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <string>

#include "platform/win32/codepage.h"
#include "platform/win32/japanese_width.h"
#include "platform/win32/language.h"
#include "platform/win32/text.h"

using namespace mv::win32;

namespace {

// Unicode character classes come from the C library's UTF-8 locale.
locale_t UnicodeLocale() {
    // Made once on first use and kept for the life of the process. If the locale cannot be made
    // this stays null, and the callers must cope with that.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

char16_t ChangeCase(char16_t c, bool upper) {
    // Half of a surrogate pair has no case of its own, so characters beyond U+FFFF keep theirs.
    if (IsSurrogate(c)) return c;
    if (locale_t locale = UnicodeLocale()) {
        const wint_t mapped = upper ? towupper_l(c, locale) : towlower_l(c, locale);
        // A result that does not fit in one UTF-16 unit is dropped in favour of the original,
        // which keeps the text's length unchanged.
        return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
    }
    // Without the locale only the ASCII letters change, whose two cases lie 32 apart.
    if (upper && c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (!upper && c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    return c;
}

// A length of -1 takes in the terminator, so it is mapped and counted as well: "ab" gives 3.
std::size_t Length(LPCWSTR text, int length) {
    return length == -1 ? mv::WideLength(text) + 1 : static_cast<std::size_t>(length);
}

// An output size of 0 asks only for the size needed. A buffer that is too small is left untouched
// and the result is 0.
template <class T>
int CopyOut(const std::basic_string<T>& text, T* output, int outputSize) {
    const int needed = static_cast<int>(text.size());
    if (outputSize == 0) return needed;
    if (needed > outputSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(output, text.data(), text.size() * sizeof(T));
    return needed;
}

bool Map(DWORD flags, std::u16string_view source, std::u16string& out) {
    constexpr DWORD known = LCMAP_LOWERCASE | LCMAP_UPPERCASE | LCMAP_HIRAGANA | LCMAP_KATAKANA |
                            LCMAP_HALFWIDTH | LCMAP_FULLWIDTH | LCMAP_LINGUISTIC_CASING;
    // Rejects unknown flags, no flags at all, and pairs that contradict each other.
    // LCMAP_LINGUISTIC_CASING passes but changes nothing here.
    if ((flags & ~known) || flags == 0 || (flags & LCMAP_LOWERCASE && flags & LCMAP_UPPERCASE) ||
        (flags & LCMAP_HIRAGANA && flags & LCMAP_KATAKANA) || (flags & LCMAP_HALFWIDTH && flags & LCMAP_FULLWIDTH)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return false;
    }
    out.assign(source);
    // Widening first joins half-width voiced letters before the kana change;
    // narrowing last lets hiragana become half-width katakana.
    if (flags & LCMAP_FULLWIDTH) out = ToFullWidth(out);
    if (flags & LCMAP_KATAKANA) out = ToKatakana(out);
    if (flags & LCMAP_HIRAGANA) out = ToHiragana(out);
    if (flags & LCMAP_HALFWIDTH) out = ToHalfWidth(out);
    // Case comes after the width and kana changes, so it works on the letters in their final
    // width.
    if (flags & (LCMAP_UPPERCASE | LCMAP_LOWERCASE))
        for (char16_t& c : out) c = ChangeCase(c, (flags & LCMAP_UPPERCASE) != 0);
    return true;
}

// The classes add up: 'A' is upper case, a hexadecimal digit, alphabetic and defined at once.
// Without the locale, or for a surrogate, the result is 0.
WORD Type1(char16_t c) {
    locale_t locale = UnicodeLocale();
    if (!locale || IsSurrogate(c)) return 0;
    const wint_t w = c;
    WORD type = 0;
    if (iswupper_l(w, locale)) type |= C1_UPPER;
    if (iswlower_l(w, locale)) type |= C1_LOWER;
    // iswdigit covers only the ASCII digits, so the full-width ones, U+FF10 to U+FF19, are added
    // by range.
    if (iswdigit_l(w, locale) || (c >= 0xFF10 && c <= 0xFF19)) type |= C1_DIGIT;
    if (iswspace_l(w, locale)) type |= C1_SPACE;
    if (iswpunct_l(w, locale)) type |= C1_PUNCT;
    if (iswcntrl_l(w, locale)) type |= C1_CNTRL;
    if (iswblank_l(w, locale)) type |= C1_BLANK;
    if (iswxdigit_l(w, locale)) type |= C1_XDIGIT;
    if (iswalpha_l(w, locale)) type |= C1_ALPHA;
    // A printable character that fits no other class still counts as defined, so 0 is left for
    // those the locale does not know.
    if (type != 0 || iswprint_l(w, locale)) type |= C1_DEFINED;
    return type;
}

bool In(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }

// Combines the locale's alphabetic and punctuation classes with fixed Unicode ranges, and the
// flags may overlap: the long vowel mark U+30FC gets katakana, hiragana and full-width together.
WORD Type3(char16_t c) {
    WORD type = 0;
    locale_t locale = UnicodeLocale();
    // Both stay false without a locale or for a surrogate; the range tests below still apply.
    const bool alpha = locale && !IsSurrogate(c) && iswalpha_l(c, locale);
    const bool punct = locale && !IsSurrogate(c) && iswpunct_l(c, locale);
    // U+3099 and U+309A are the combining voiced sound marks; their spacing forms U+309B and
    // U+309C count as diacritics below instead.
    if (In(c, 0x0300, 0x036F) || In(c, 0x20D0, 0x20FF) || c == 0x3099 || c == 0x309A) type |= C3_NONSPACING;
    if (c == u'^' || c == u'`' || c == 0x00A8 || c == 0x00AF || c == 0x00B4 || c == 0x00B8 ||
        In(c, 0x02B0, 0x02FF) || c == 0x309B || c == 0x309C || c == 0xFF3E || c == 0xFF40 || c == 0xFFE3)
        type |= C3_DIACRITIC;
    if (punct && !alpha) type |= C3_SYMBOL;
    if (In(c, 0x30A1, 0x30FA) || c == 0x30FC || c == 0x30FD || c == 0x30FE || In(c, 0x31F0, 0x31FF) ||
        In(c, 0xFF66, 0xFF9D))
        type |= C3_KATAKANA;
    if (In(c, 0x3041, 0x3096) || c == 0x309D || c == 0x309E || c == 0x30FC) type |= C3_HIRAGANA;
    // ASCII from the space on counts as half-width, along with the half-width katakana, Hangul and
    // symbol ranges.
    if (In(c, 0x0020, 0x007E) || In(c, 0xFF61, 0xFFDC) || In(c, 0xFFE8, 0xFFEE)) type |= C3_HALFWIDTH;
    if (In(c, 0x1100, 0x115F) || In(c, 0x2E80, 0x9FFF) || In(c, 0xAC00, 0xD7A3) || In(c, 0xF900, 0xFAFF) ||
        In(c, 0xFE30, 0xFE4F) || In(c, 0xFF01, 0xFF60) || In(c, 0xFFE0, 0xFFE6))
        type |= C3_FULLWIDTH;
    if (In(c, 0x3400, 0x4DBF) || In(c, 0x4E00, 0x9FFF) || In(c, 0xF900, 0xFAFF) || In(c, 0x3005, 0x3007) ||
        In(c, 0x3021, 0x3029) || In(c, 0x3038, 0x303B))
        type |= C3_IDEOGRAPH;
    if (c == 0x0640) type |= C3_KASHIDA;
    if (alpha) type |= C3_ALPHA;
    return type;
}

// Turns the default locale values into the user's own before looking at the language. Japanese
// gives 932, and any other language CP_ACP, which the conversion functions take as UTF-8.
UINT CodePageOfLocale(LCID locale) {
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0) locale = GetUserDefaultLCID();
    return PRIMARYLANGID(LANGIDFROMLCID(locale)) == LANG_JAPANESE ? 932 : CP_ACP;
}

}  // namespace

// The locale is ignored. Sizes are in UTF-16 units, and the result is built in a string of its own
// before it is copied, so output may be the source buffer.
int LCMapStringW(LCID, DWORD flags, LPCWSTR source, int length, LPWSTR output, int outputSize) {
    if (!source || length == 0 || length < -1 || outputSize < 0 || (outputSize > 0 && !output)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string mapped;
    // Map has already set the last error when it returns false.
    if (!Map(flags, std::u16string_view(source, Length(source, length)), mapped)) return 0;
    return CopyOut(mapped, output, outputSize);
}

// Goes through UTF-16 and back in the locale's code page. Sizes are in bytes of the converted
// text, which can be longer than the source: a character widened in code page 932 can take two
// bytes instead of one.
int LCMapStringA(LCID locale, DWORD flags, LPCSTR source, int length, LPSTR output, int outputSize) {
    if (!source || length == 0 || length < -1 || outputSize < 0 || (outputSize > 0 && !output)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT codePage = CodePageOfLocale(locale);
    // As in the wide version, -1 includes the terminator, so the output is terminated too.
    const std::size_t size = length == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(length);
    std::u16string mapped;
    if (!Map(flags, mv::ToWide(std::string_view(source, size), codePage), mapped)) return 0;
    return CopyOut(mv::ToNarrow(mapped, codePage), output, outputSize);
}

// The caller must provide one WORD for each unit, including the terminator when length is -1.
BOOL GetStringTypeW(DWORD infoType, LPCWSTR source, int length, WORD* types) {
    if (!source || !types || length == 0 || length < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (infoType != CT_CTYPE1 && infoType != CT_CTYPE2 && infoType != CT_CTYPE3) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    const std::size_t size = Length(source, length);
    for (std::size_t i = 0; i < size; ++i)
        types[i] = infoType == CT_CTYPE1 ? Type1(source[i]) : infoType == CT_CTYPE3 ? Type3(source[i]) : 0;
    return TRUE;
}

BOOL GetStringTypeExW(LCID, DWORD infoType, LPCWSTR source, int length, WORD* types) {
    return GetStringTypeW(infoType, source, length, types);
}
