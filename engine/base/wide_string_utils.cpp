/*
 * Classifies, compares, trims and cuts UTF-16 text one unit at a time, with no state between
 * calls. Trimming and collapsing rest on a single white-space test, and comparison and case
 * changes on two ASCII-only folding functions, so a change to one of these shows in every helper
 * built on it. Surrogate pairs are not combined.
 */
#include "engine/base/wide_string_utils.h"

#include "platform/win32/text.h"

namespace mv {

namespace {

constexpr char16_t ToLowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; }
constexpr char16_t ToUpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? c - u'a' + u'A' : c; }

}  // namespace

bool IsWideSpace(char16_t unit) {
    // Units up to U+00FF are decided here without asking the platform, which keeps U+0085 and
    // U+00A0 out whatever its tables say.
    if (unit <= 0xFF) return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
    WORD type = 0;
    WCHAR text[1] = {unit};
    // A failed platform call counts as "not a space".
    return GetStringTypeW(CT_CTYPE1, text, 1, &type) && (type & C1_SPACE) != 0;
}

// A NUL does not stop the comparison, so both pointers must be readable for the smaller of count
// and n units.
bool WideEqualNoCaseN(const char16_t* buffer, int count, const char16_t* text, int n) {
    if (n < 0) {
        n = 0;
        while (text[n] != u'\0') ++n;
    }
    int i = 0;
    for (; i < count && i < n; ++i) {
        char16_t a = buffer[i], b = text[i];
        if (a != b && ToLowerAscii(a) != ToLowerAscii(b)) return false;
    }
    // The common part matched; the lengths must match too. With count 3 and n 4 the loop ends at 3
    // and the result is false.
    return count == n;
}

std::u16string TrimLeadingSpace(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsWideSpace(text[i])) ++i;
    return std::u16string(text.substr(i));
}

std::u16string TrimTrailingSpace(std::u16string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsWideSpace(text[end - 1])) --end;
    return std::u16string(text.substr(0, end));
}

std::u16string CollapseWhiteSpace(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    bool inSpace = false;
    for (char16_t c : text) {
        if (IsWideSpace(c)) {
            // Only the first unit of a run writes a blank; inSpace suppresses the rest until
            // another character clears it.
            if (!inSpace) result.push_back(u' ');
            inSpace = true;
        } else {
            result.push_back(c);
            inSpace = false;
        }
    }
    return result;
}

std::u16string LeftChars(std::u16string_view text, std::size_t count) {
    return std::u16string(text.substr(0, count));
}

std::u16string CharsFrom(std::u16string_view text, std::size_t position) {
    // A NUL inside the view ends the text early; without one the view's size is the end.
    std::size_t end = text.find(u'\0');
    if (end == std::u16string_view::npos) end = text.size();
    if (position >= end) return std::u16string();
    return std::u16string(text.substr(position, end - position));
}

void MakeUpperFrom(std::u16string& text, std::size_t position) {
    for (std::size_t i = position; i < text.size(); ++i) text[i] = ToUpperAscii(text[i]);
}

void MakeLowerFrom(std::u16string& text, std::size_t position) {
    for (std::size_t i = position; i < text.size(); ++i) text[i] = ToLowerAscii(text[i]);
}

}  // namespace mv
