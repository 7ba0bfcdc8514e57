#pragma once
// The first filter after the source: turns the client's text into
// English lexical tokens (words, numbers, punctuation, quotes, blanks, line
// breaks, number sequences, telephone numbers, Internet names). Tokens that
// carry no text for the scanner pass through, placed after the lexeme in
// which they fell. When a compound-token database is attached, a lexeme
// made of upstream compound tokens gets their components.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "engine/pipeline/english/mvej_flex_lexer.h"
#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class CompoundTokenDatabase;

class LexTokenizer : public Filter, public MVEJFlexLexer {
public:
    // Any argument may be null; the chain connects them later.
    explicit LexTokenizer(Producer* source = nullptr, TokenIdGenerator* generator = nullptr,
                          TokenTextStore* store = nullptr, CompoundTokenDatabase* compounds = nullptr);
    ~LexTokenizer() override;

    Token NextToken() override;
    void SetCompoundTokenDatabase(CompoundTokenDatabase* compounds) { compounds_ = compounds; }

    // The generated matcher: returns the type of the next lexeme, 0 at the
    // end of the input.
    int yylex() override;

protected:
    // Runs the matcher once; the text points into the tokenizer's units and
    // stays valid until the next scan. EOF has no text.
    virtual Token ScanToken(const char16_t** text, std::size_t* length);
    virtual Token PullInput();
    virtual std::size_t QueuePassThrough(Token token, std::size_t position);
    virtual std::size_t QueueCompound(Token token, std::size_t position);

    int LexerInput(char* buffer, int maximum) override;
    void LexerOutput(const char* buffer, int size) override;
    void LexerError(const char* message) override;

    // Whether the upstream has ended; peeks one token to find out.
    bool InputEnded();

    // Called by the rules.
    int AcceptLexeme(int type, std::size_t length);
    void SkipUnmatched(std::size_t length) { consumed_ += length; }

private:
    bool FlushPassThrough(std::size_t position);
    bool AttachCompoundParts(Token token, const char16_t* text, std::size_t length, std::size_t end);
    void AppendUnit(char* buffer, int at, char16_t unit);

    CompoundTokenDatabase* compounds_;
    std::deque<Token> output_;
    std::size_t inputPosition_ = 0;   // units of text handed to the scanner
    std::size_t outputPosition_ = 0;  // units of text in the lexemes handed on
    bool peeked_ = false;
    Token peekedToken_ = 0;
    std::u16string pending_;          // upstream text the scanner has not asked for yet
    std::deque<std::pair<Token, std::size_t>> passThrough_;
    std::deque<std::pair<Token, std::size_t>> compoundList_;

    // Every unit the scanner has been given, from unitsBase_ on; a lexeme's
    // text is read from here at the offset flex matched it.
    std::u16string units_;
    std::size_t unitsBase_ = 0;
    std::size_t consumed_ = 0;        // units of the stream matched so far
    std::size_t lexemeStart_ = 0;
    std::size_t lexemeLength_ = 0;
    bool ended_ = false;
};

}  // namespace mv
