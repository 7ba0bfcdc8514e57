#pragma once
// Program code on a page stays as it is written. Before the engine reads the
// page, PageCodeMarker puts the text of a PRE that holds code, and every
// KBD, SAMP and TT element, inside a marked CODE element (which the markup scheme
// keeps from translation), marks the page's own CODE elements, and turns each line break of a PRE of prose into
// a marked BR (a sentence ends there, as the line-break rules want, and the
// break survives the translation). KeptCodeRestorer takes the marks out of
// the engine's output again, so the page reaches the browser as it was.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {
class MarkupTags;
}

namespace mv::page {

inline constexpr std::u16string_view kKeptCodeStart = u"<CODE MVKEEP>";
inline constexpr std::u16string_view kKeptCodeEnd = u"</CODE>";
inline constexpr std::u16string_view kKeptLineBreak = u"<BR MVLINE>";
// Added to the page's own CODE start tags, which are kept themselves.
inline constexpr std::u16string_view kOwnCodeMark = u" MVKEEPOWN";
// Stands for each "&" of kept code on its way through the engine, which
// would otherwise read "&lt;" as "<" and hand back markup that is none.
inline constexpr char16_t kKeptAmpersand = u'\uE026';

// True for the start tag of a marked CODE element (any spelling of the mark).
bool IsKeptCodeStart(std::u16string_view tagText);

// True when the text of a PRE (markup already taken out) reads as program
// code, a command transcript or program output rather than prose.
bool LooksLikeCode(std::u16string_view text);

// Rewrites page text piece by piece; a piece may end anywhere. What cannot
// be decided yet is held back, at most about kMaxHeld units: a longer PRE
// goes on unmarked.
class PageCodeMarker {
public:
    static constexpr std::size_t kMaxHeld = 256 * 1024;

    // The marked text that is ready; the rest waits for the next piece.
    std::u16string Take(std::u16string_view piece);
    // The end of the page: everything held back.
    std::u16string Finish();

private:
    enum class State { kText, kPre, kPassPre, kRaw };
    // Moves what can be decided from held_ to out; false when more text is needed.
    bool Step(std::u16string& out);
    void EndPre(std::u16string& out, std::size_t contentEnd);

    State state_ = State::kText;
    std::u16string held_;
    std::u16string preStart_;  // the PRE start tag as written
    std::u16string rawName_;   // "script" or "style": left alone to its end tag
    // Open CODE, KBD, SAMP and TT elements; those other than CODE each with
    // a marked CODE of their own (true for a CODE).
    int openInline_ = 0;
    std::vector<bool> openCode_;
};

// Drops the marked CODE elements' tags (the page's own CODE elements lose
// only their mark), turns marked BRs back into line
// breaks and gives kept code its "&"s back.
class KeptCodeRestorer : public Filter {
public:
    KeptCodeRestorer(Producer* source, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);
    Token NextToken() override;

private:
    void RestoreAmpersands(Token token);

    MarkupTags* tags_;
    // Each marked CODE open, innermost last: the CODE elements opened inside
    // it, and whether it is the page's own (kept) or the marker's (dropped).
    struct Marked {
        int depth;
        bool own;
    };
    std::deque<Marked> nested_;
};

}  // namespace mv::page
