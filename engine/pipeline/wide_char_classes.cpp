/*
 * Answers character-class questions for one UTF-16 unit by passing it to the C library's
 * locale-aware tests, with one locale object shared by all calls. Surrogates are turned away
 * first, since half of a pair is not a character.
 */
#include "engine/pipeline/wide_char_classes.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace mv {
namespace {

// The process locale is the program's business; classify through a locale
// object of our own so that answers never depend on setlocale.
locale_t UnicodeLocale() {
    // Built once on first use, which C++ makes thread-safe, and kept until the process ends. If
    // C.UTF-8 can't be had, the plain C locale takes its place.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l != static_cast<locale_t>(0) ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

}  // namespace

bool IsUnicodeSpace(char16_t unit) {
    return !IsSurrogate(unit) && iswspace_l(static_cast<wint_t>(unit), UnicodeLocale()) != 0;
}

bool IsWideUpper(char16_t unit) {
    return !IsSurrogate(unit) && iswupper_l(static_cast<wint_t>(unit), UnicodeLocale()) != 0;
}

bool IsWideLower(char16_t unit) {
    return !IsSurrogate(unit) && iswlower_l(static_cast<wint_t>(unit), UnicodeLocale()) != 0;
}

bool IsWidePunct(char16_t unit) {
    return !IsSurrogate(unit) && iswpunct_l(static_cast<wint_t>(unit), UnicodeLocale()) != 0;
}

// ASCII digits only, with no locale involved.
bool IsWideDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

bool IsWideAlpha(char16_t unit) {
    return !IsSurrogate(unit) && iswalpha_l(static_cast<wint_t>(unit), UnicodeLocale()) != 0;
}

bool IsWideAlnum(char16_t unit) { return IsWideDigit(unit) || IsWideAlpha(unit); }

}  // namespace mv
