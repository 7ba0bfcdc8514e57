/*
 * Looks words up in the sorted common-word table and compares text while folding only the letters
 * A to Z. The wide look-up narrows its word and hands it to the narrow one, which lower-cases a
 * copy and searches by halves.
 */
#include "engine/analysis/word_tests.h"

#include <algorithm>
#include <cstring>

#include "engine/analysis/word_test_tables_data.h"
#include "engine/base/narrow_string_utils.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

constexpr char16_t UpperW(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsCommonWord(std::string_view narrow) {
    std::string lowered(narrow);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
    const char* const* first = word_test_data::kCommonWords;
    const char* const* last = first + word_test_data::kCommonWordCount;
    // strcmp orders by unsigned bytes, so the table must stay lower case and sorted that way or
    // the search misses words.
    auto less = [](const char* a, const std::string& b) { return std::strcmp(a, b.c_str()) < 0; };
    const char* const* found = std::lower_bound(first, last, lowered, less);
    // The search yields the first entry not less than the word, so equality still has to be
    // checked.
    return found != last && lowered == *found;
}

bool IsCommonWordW(std::u16string_view wide) {
    bool ascii = std::all_of(wide.begin(), wide.end(), [](char16_t c) { return c < 0x80; });
    if (!ascii) return IsCommonWord(ToNarrow(wide, CP_SJIS));
    return IsCommonWord(std::string(wide.begin(), wide.end()));
}

bool EqualsIgnoreCaseW(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return UpperW(x) == UpperW(y); });
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return AsciiEqualNoCase(a, b); }

bool EqualsIgnoreCaseN(const char* a, const char* b, std::uint16_t n) {
    for (std::uint16_t i = 0; i < n; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
        // Both texts end here, since the bytes just compared equal; reading on would pass their
        // terminators.
        if (a[i] == '\0') return true;
    }
    return true;
}

std::set<std::u16string> WordSetFromList(const char16_t* const* list) {
    std::set<std::u16string> words;
    // A null list gives an empty set, and repeated words merge.
    for (; list != nullptr && *list != nullptr; ++list) words.emplace(*list);
    return words;
}

}  // namespace mv
