#pragma once
// Folds everything between StopTranslating and the matching
// StartTranslating into one NoTranslate token whose parts go to the chain's
// no-translate database, so that the sentence and translation stages pass
// the region on untouched. NoTranslateExpander puts the parts back.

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

private:
    void CloseRegion();

    CompoundTokenDatabase* noTranslate_;
    std::deque<Token> output_;
    std::vector<Token> folded_;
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
