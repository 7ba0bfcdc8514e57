#pragma once
// Folds everything between StopTranslating and the matching
// StartTranslating into one NoTranslate token whose parts go to the chain's
// no-translate database, so that the sentence and translation stages pass
// the region on untouched. NoTranslateExpander puts the parts back.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class CompoundTokenDatabase;

class NoTranslateFilter : public Filter {
public:
    NoTranslateFilter(Producer* upstream, TokenIdGenerator* generator, CompoundTokenDatabase* noTranslate);

    Token NextToken() override;

    // A new NoTranslate token for the folded tokens, when there are any.
    bool MakeNoTranslateToken(Token* token);
    // Where the word scanner files a word with markup inside it (its text
    // pieces and the markup between them, which still follows the word).
    // A folded word is then folded as those pieces with the markup between,
    // so that kept code (--file=<var>path</var>) keeps its elements' texts.
    // A word with parts in `references` is folded whole.
    void SetInnerPassThroughDatabase(CompoundTokenDatabase* inner, const CompoundTokenDatabase* references) {
        inner_ = inner;
        references_ = references;
    }

private:
    void CloseRegion();
    // Folds the token: a word with markup inside as its pieces.
    void Fold(Token token);

    CompoundTokenDatabase* noTranslate_;
    std::deque<Token> output_;
    std::vector<Token> folded_;
    CompoundTokenDatabase* inner_ = nullptr;
    const CompoundTokenDatabase* references_ = nullptr;
    // Markup already folded inside a word, skipped when it comes after it.
    std::vector<Token> foldedEarly_;
    // Open StopTranslating tokens. A StartTranslating without its
    // StopTranslating takes it below 0, so that the next region is not
    // folded.
    std::int32_t depth_ = 0;
};

class NoTranslateExpander : public Filter {
public:
    NoTranslateExpander(Producer* upstream, TokenIdGenerator* generator, CompoundTokenDatabase* noTranslate);

    Token NextToken() override;

private:
    CompoundTokenDatabase* noTranslate_;
    std::deque<Token> output_;
};

}  // namespace mv
