#pragma once
// In a page a sentence cannot run across a block boundary: every tag the
// scheme marks BREAKING (start and end tags alike) and every NoTranslate
// region becomes a sentence of its own, with EndOfSentence on both sides
// and never two EndOfSentence tokens in a row. A short run kept from
// translation on one line (a command, a key, a file name in running text)
// stays inside its sentence once the ender can read what the runs hold.

#include <deque>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class CompoundTokenDatabase;
class MarkupTags;

class HTMLSentenceEnder : public Filter {
public:
    // Longest text of a run kept inside its sentence, markup not counted.
    static constexpr std::size_t kLongestInlineRun = 64;

    HTMLSentenceEnder(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator);

    // What each NoTranslate token stands for (and the store of the texts);
    // without them every run ends its sentence.
    void SetNoTranslateDatabase(const CompoundTokenDatabase* noTranslate, TokenTextStore* store) {
        noTranslate_ = noTranslate;
        SetTokenTextStore(store);
    }

    Token NextToken() override;

private:
    bool IsSentenceBreaker(Token token) const;
    bool IsInlineRun(Token token) const;

    MarkupTags* tags_;
    const CompoundTokenDatabase* noTranslate_ = nullptr;
    std::deque<Token> output_;
    bool lastWasSentenceEnd_ = false;
};

}  // namespace mv
