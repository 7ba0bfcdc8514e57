#pragma once
// Find and replace over a pane's text. The search parameters live only in the
// preference file, so every pane and every later run sees the last ones.
// Every search runs forward.

#include <cstddef>
#include <string>
#include <string_view>

#include "quick/prefs/vider_avovo_pref_file.h"

namespace mv::quick {

struct SearchParameters {
    std::u16string findText;
    bool wrapAtEnd = true;
    bool wholeWordsOnly = false;
    bool matchCase = false;
};

// The defaults, overwritten by each stored value.
SearchParameters ReadSearchParameters(ViderAvovoPrefFile& prefs);
// Writes FindText, FindWrapAtEnd, FindMatchCaseExact, FindMatchWholeWordsOnly.
void SaveSearchParameters(ViderAvovoPrefFile& prefs, const SearchParameters& parameters);

// The first match at or after `from`, continuing from the start of the text
// when wrapAtEnd is set; npos when there is none or the find text is empty.
std::size_t FindInText(std::u16string_view text, const SearchParameters& parameters, std::size_t from);

// Replaces every match from the start of the text, never wrapping; each
// search starts after the inserted text, so a replacement holding the find
// text ends. Returns the number replaced and, in lastReplaced, the start of
// the last inserted text.
std::size_t ReplaceAllInText(std::u16string& text, const SearchParameters& parameters, std::u16string_view replacement,
                             std::size_t* lastReplaced = nullptr);

// The not-found alert's text with the find text in place of "^0": "another"
// when the only match is the text already selected.
std::string NotFoundMessage(bool another, std::u16string_view findText, int language);

}  // namespace mv::quick
