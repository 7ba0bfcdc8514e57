/*
 * Searches UTF-16 text by trying one start position after another. FindInText and ReplaceAllInText
 * both go through FindForward, which leaves the character and whole-word tests to MatchesAt. The
 * character in front of the first position is passed in separately, because during a replacement
 * it comes from the new text and not from the old. Positions and lengths count char16_t units.
 */
#include "quick/window/text_search.h"

#include <cwctype>

#include "platform/win32/codepage.h"

namespace mv::quick {
namespace {

// Folds one unit at a time by the current C locale, so a match is always exactly as long as the
// find text.
char16_t Folded(char16_t c) { return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c))); }

bool IsWordCharacter(char16_t c) { return c == u'_' || std::iswalnum(static_cast<wint_t>(c)); }

// `before` is the character in front of the match; 0 for none.
bool MatchesAt(std::u16string_view text, std::size_t at, char16_t before, const SearchParameters& parameters) {
    const std::u16string& find = parameters.findText;
    for (std::size_t i = 0; i < find.size(); ++i) {
        const char16_t a = text[at + i];
        const char16_t b = find[i];
        if (a != b && (parameters.matchCase || Folded(a) != Folded(b))) return false;
    }
    // An edge is tested only where the find text itself has a word character: "cat" is refused in
    // "concat", but "(x" is accepted in "f(x".
    if (parameters.wholeWordsOnly) {
        if (before && IsWordCharacter(before) && IsWordCharacter(find.front())) return false;
        const std::size_t end = at + find.size();
        if (end < text.size() && IsWordCharacter(text[end]) && IsWordCharacter(find.back())) return false;
    }
    return true;
}

// `beforeFrom` stands in for the character in front of `from`.
std::size_t FindForward(std::u16string_view text, const SearchParameters& parameters, std::size_t from,
                        std::size_t limit, char16_t beforeFrom) {
    // An empty find text has to stop here, because MatchesAt reads its front and back characters.
    const std::size_t length = parameters.findText.size();
    if (length == 0 || text.size() < length) return std::u16string_view::npos;
    // limit is the last allowed start, itself included. With 10 characters and a find text of 3,
    // no start after 7 is tried.
    const std::size_t last = std::min(limit, text.size() - length);
    for (std::size_t at = from; at <= last; ++at) {
        if (MatchesAt(text, at, at == from ? beforeFrom : text[at - 1], parameters)) return at;
    }
    return std::u16string_view::npos;
}

std::size_t FindForward(std::u16string_view text, const SearchParameters& parameters, std::size_t from,
                        std::size_t limit) {
    return FindForward(text, parameters, from, limit, from > 0 && from <= text.size() ? text[from - 1] : u'\0');
}

const char* const kNotFound[3] = {"Cannot find the string '^0'", "文字列 '^0' が見つかりません。",
                                  "No es posible encontrar la cadena '^0'"};
const char* const kNoOther[3] = {"Cannot find another occurrence of the string '^0'",
                                 "文字列 '^0'は、この文書中にこれ以上見つかりません。",
                                 "No es posible encontrar otra cadena del mismo tipo '^0'"};

}  // namespace

SearchParameters ReadSearchParameters(ViderAvovoPrefFile& prefs) {
    SearchParameters parameters;
    prefs.ReadWideString(kFindText, parameters.findText);
    parameters.wrapAtEnd = prefs.Read(kFindWrapAtEnd);
    parameters.wholeWordsOnly = prefs.Read(kFindMatchWholeWordsOnly);
    parameters.matchCase = prefs.Read(kFindMatchCaseExact);
    return parameters;
}

// Uses the same four keys as ReadSearchParameters; a new setting needs a line in both functions to
// survive.
void SaveSearchParameters(ViderAvovoPrefFile& prefs, const SearchParameters& parameters) {
    prefs.WriteWideString(kFindText, parameters.findText);
    prefs.Write(kFindWrapAtEnd, parameters.wrapAtEnd);
    prefs.Write(kFindMatchCaseExact, parameters.matchCase);
    prefs.Write(kFindMatchWholeWordsOnly, parameters.wholeWordsOnly);
}

std::size_t FindInText(std::u16string_view text, const SearchParameters& parameters, std::size_t from) {
    const std::size_t start = std::min(from, text.size());
    const std::size_t found = FindForward(text, parameters, start, text.size());
    // With start 0 the whole text has already been searched, and start - 1 below would wrap round
    // to a huge limit.
    if (found != std::u16string_view::npos || !parameters.wrapAtEnd || start == 0) return found;
    // From the beginning up to matches starting before `from`.
    return FindForward(text, parameters, 0, start - 1);
}

std::size_t ReplaceAllInText(std::u16string& text, const SearchParameters& parameters, std::u16string_view replacement,
                             std::size_t* lastReplaced) {
    // Built as a new text: the part already searched and the rest of the old
    // one. What is in front of the rest is the new text's last character.
    std::u16string done;
    // First position of the old text not yet copied to the new one; it moves past each match, so
    // matches do not overlap.
    std::size_t rest = 0;
    std::size_t count = 0;
    for (;;) {
        const char16_t before = done.empty() ? u'\0' : done.back();
        // Whole-word tests see the inserted text. Replacing "a-" by "b" in "a-a-" first gives "b";
        // the second "a-" then follows a word character and is refused, so the result is "ba-"
        // with a count of 1.
        const std::size_t at = FindForward(text, parameters, rest, text.size(), rest == 0 ? u'\0' : before);
        if (at == std::u16string::npos) break;
        done.append(text, rest, at - rest);
        // A position in the new text, taken before the insertion. It is left untouched when
        // nothing matches.
        if (lastReplaced) *lastReplaced = done.size();
        done.append(replacement);
        rest = at + parameters.findText.size();
        ++count;
    }
    if (count == 0) return 0;
    done.append(text, rest, std::u16string::npos);
    text = std::move(done);
    return count;
}

std::string NotFoundMessage(bool another, std::u16string_view findText, int language) {
    // A language outside 0 to 2 gets the first text.
    const int index = language >= 0 && language <= 2 ? language : 0;
    std::string message = (another ? kNoOther : kNotFound)[index];
    // Each template holds the mark once, so find succeeds. A "^0" inside the find text itself is
    // not replaced again.
    const std::size_t mark = message.find("^0");
    message.replace(mark, 2, ToNarrow(findText, CP_ACP));
    return message;
}

}  // namespace mv::quick
