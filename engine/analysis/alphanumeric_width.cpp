/*
 * Converts letters and digits one UTF-16 unit at a time: Windows is asked for each character's
 * class and width, then for its mapped form, and both public functions share one fold that differs
 * in the target width.
 */
#include "engine/analysis/alphanumeric_width.h"

#include "platform/win32/text.h"

namespace mv {

namespace {

enum class Width { kHalf, kFull };

bool IsLetterOrDigit(char16_t c) {
    WORD type = 0;
    if (!GetStringTypeExW(LOCALE_JAPANESE, CT_CTYPE1, &c, 1, &type)) return false;
    return (type & C1_DIGIT) != 0 || ((type & (C1_UPPER | C1_LOWER)) != 0 && (type & C1_ALPHA) != 0);
}

bool IsWideForm(char16_t c) {
    WORD type = 0;
    if (!GetStringTypeExW(LOCALE_JAPANESE, CT_CTYPE3, &c, 1, &type)) return false;
    return (type & (C3_FULLWIDTH | C3_IDEOGRAPH)) != 0;
}

bool Fold(std::u16string& text, Width to) {
    std::u16string result(text);
    bool changed = false;
    for (char16_t& c : result) {
        // Skips characters already in the wanted form. With kHalf as the target the right side is
        // false, so a narrow letter gives false == false and is passed over.
        if (!IsLetterOrDigit(c) || IsWideForm(c) == (to == Width::kFull)) continue;
        char16_t mapped[2] = {};
        int length = LCMapStringW(LOCALE_JAPANESE, to == Width::kHalf ? LCMAP_HALFWIDTH : LCMAP_FULLWIDTH, &c, 1,
                                  mapped, 2);
        // Only a one-for-one replacement keeps the positions of the text.
        if (length == 1 && mapped[0] != c) {
            c = mapped[0];
            changed = true;
        }
    }
    if (changed) text.swap(result);
    return changed;
}

}  // namespace

bool ToHalfWidthAlphanumerics(std::u16string& text) { return Fold(text, Width::kHalf); }

bool ToFullWidthAlphanumerics(std::u16string& text) { return Fold(text, Width::kFull); }

}  // namespace mv
