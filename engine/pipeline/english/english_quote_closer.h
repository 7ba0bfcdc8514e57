#pragma once
// Decides what the scanner could not: whether a quote opens or closes,
// whether a single quote is an apostrophe, whether a hyphen is a minus sign
// or part of a word. Works one token behind the stream with one token of
// look-ahead; once the sentence ender has found a sentence, a second pass
// pairs the quotes still undecided in it.

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "engine/pipeline/filter.h"

namespace mv {

class MarkupTagQueries;

class EnglishQuoteCloser : public Filter {
public:
    EnglishQuoteCloser(TokenIdGenerator* generator = nullptr, TokenTextStore* store = nullptr,
                       Producer* source = nullptr);

    Token NextToken() override;

    // The tokens the ender still holds after a sentence, all delivered by
    // this closer already: the open-quote state is derived from them again.
    virtual void NoteSentenceTokens(const std::vector<Token>& tokens);
    // A new Word: an ASCII apostrophe followed by the text of `following`
    // (nothing when there is none or it is blank).
    virtual Token MakeApostropheWord(Token quote, std::optional<Token> following);

    // The sentence pass over window positions 0 to end.
    void ResolveSentenceQuotes(std::vector<Token>& window, std::size_t end);

    void SetMarkupTags(const MarkupTagQueries* tags) { markupTags_ = tags; }

private:
    void QueueToken(Token token, bool blank, bool period);
    Token& PeekNext();
    Token TakeNext();
    std::uint32_t HeldType() const { return held_.empty() ? 0 : TokenTypeOf(held_.front()); }
    bool HeldIsComma() const;
    bool HeldEndsClause() const;  // a full stop, ? ! or a closing quote, or the word ","
    bool IsBlank(Token token) const;
    bool BeginsWithAsciiAlnum(Token token) const;
    bool IsDoubleQuoteText(Token token) const;

    Token DoubleQuoteRule(Token quote);
    Token SingleQuoteRule(Token quote);
    Token DashRule(Token dash);
    Token PlusRule(Token plus);
    Token BulletRule(Token bullet);
    void PeriodRule(Token period);

    Token Open(Token quote, bool& flag);
    Token Close(Token quote, bool& flag);

    bool previousBlank_ = true;
    bool previousPeriod_ = false;
    bool doubleOpen_ = false;
    bool otherOpen_ = false;
    std::deque<Token> output_;
    std::vector<Token> held_;      // the latest ordinary token, then markup after it
    std::deque<Token> lookAhead_;
    const MarkupTagQueries* markupTags_ = nullptr;
};

}  // namespace mv
