#pragma once
// The first filter of the HTML and SGML chains. The source's text comes in
// as Word tokens holding stretches of the document; out come one markup token
// per tag, declaration, processing instruction, comment or character
// reference (types 69, 70, 71), one Word per character of ordinary text,
// the upstream tokens that carry no text at their places between the
// characters, a TokenBreak after every BREAKING tag, and EOF. An element
// that the scheme marks TREATASEMPTY comes out as one token holding its
// start tag and its whole raw content, followed by its end tag.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/markup/sgml_flex_lexer.h"
#include "engine/pipeline/token.h"

namespace mv {

class MarkupTags;

class SGMLTokenizer : public Filter, public SGMLFlexLexer {
public:
    // Scanner-internal types, never handed on: a comment's "<!--" and "-->".
    static constexpr int kCommentOpen = 72;
    static constexpr int kCommentClose = 73;

    // Gives the markup table the store as well; nothing is owned.
    SGMLTokenizer(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);
    ~SGMLTokenizer() override;

    Token NextToken() override;
    void SetTokenTextStore(TokenTextStore* store) override;
    // A chain that recycles tokens lets the tokenizer drop the input tokens
    // whose text it has taken and the pieces it joins into one token; off
    // by default, since an upstream stage may still refer to its tokens.
    void SetDropConsumedTokens(bool drop) { dropConsumed_ = drop; }
    // Consecutive Words come out as one (of at most kJoinedTextMaximum
    // units), for chains whose later stages treat every Word alike: a
    // token per character is most of what such a chain costs. An upstream
    // token without text comes after the run it fell in. Off by default.
    static constexpr std::size_t kJoinedTextMaximum = 4096;
    void SetJoinText(bool join) { joinText_ = join; }

    // The generated matcher: the type of the next lexeme, 0 at the end.
    int yylex() override;

protected:
    virtual Token PullInput();

    int LexerInput(char* buffer, int maximum) override;
    void LexerOutput(const char* buffer, int size) override;
    [[noreturn]] void LexerError(const char* message) override;

    // Called by the rules. The text of `length` units at the scan position.
    std::u16string_view MatchedText(std::size_t length) const;
    int AcceptLexeme(int type, std::size_t length);
    // A start tag seen by the scanner: whether it opens (or reopens) a raw
    // element, so that the scanner must go on in its raw condition.
    bool EntersRawContent(std::u16string_view startTag);
    // An end tag seen in raw content: whether it closes the raw element.
    bool LeavesRawContent(std::u16string_view endTag);

private:
    void DropConsumed(Token token) {
        if (dropConsumed_) Drop(token);
    }

    bool dropConsumed_ = false;
    bool joinText_ = false;
    std::optional<Token> joinLookahead_;

    Token NextSingleToken();
    bool IsJoinable(Token token) const;
    struct Scanned {
        Token token = 0;
        std::u16string text;
        bool hasText = false;
    };

    Scanned NextLexeme();
    void ScanMarkupToken(Scanned& first, Scanned& second);
    void ReassembleTag(Scanned& first, Scanned& second);
    void DeferToken(Token token, std::size_t position);
    bool ReleaseDeferred(std::size_t position);
    void EmitCollected(const std::vector<Scanned>& collected);
    // Stores the text, counts it and queues the token (and a TokenBreak
    // after a BREAKING tag).
    void Emit(const Scanned& scanned, bool breakAfterTag);

    MarkupTags* tags_;
    std::deque<Token> output_;
    std::size_t outputPosition_ = 0;
    std::size_t inputPosition_ = 0;
    std::u16string leftover_;
    std::u16string rawStartTag_;
    std::uint32_t rawDepth_ = 0;
    std::deque<std::pair<std::size_t, Token>> deferred_;
    bool inputEnded_ = false;
    bool scannerEnded_ = false;

    // Every unit given to the scanner from unitsBase_ on; a lexeme's text is
    // read from here at the offset where flex matched it.
    std::u16string units_;
    std::size_t unitsBase_ = 0;
    std::size_t consumed_ = 0;
    std::size_t lexemeStart_ = 0;
    std::size_t lexemeLength_ = 0;
};

}  // namespace mv
