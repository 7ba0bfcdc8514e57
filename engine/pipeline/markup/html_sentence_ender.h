#pragma once
// In a page a sentence cannot run across a block boundary: every tag the
// scheme marks BREAKING (start and end tags alike) and every NoTranslate
// region becomes a sentence of its own, with EndOfSentence on both sides
// and never two EndOfSentence tokens in a row.

#include <deque>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class MarkupTags;

class HTMLSentenceEnder : public Filter {
public:
    HTMLSentenceEnder(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator);

    Token NextToken() override;

private:
    bool IsSentenceBreaker(Token token) const;

    MarkupTags* tags_;
    std::deque<Token> output_;
    bool lastWasSentenceEnd_ = false;
};

}  // namespace mv
