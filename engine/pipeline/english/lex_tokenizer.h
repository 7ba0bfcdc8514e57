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
#include <vector>

#include "engine/pipeline/english/mvej_flex_lexer.h"
#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class CompoundTokenDatabase;

class LexTokenizer : public Filter, public MVEJFlexLexer {
public:
    // A run of word units (non-blank units and Latin-1 letters) longer than
    // this is no English: it is handed on whole, untranslated, as a sentence
    // of its own (an EndOfSentence before and after it), and never reaches
    // the scanner. Blank and separator runs are cut into lexemes no longer
    // than this.
    static constexpr std::size_t kLongestRun = 65535;

    // Any argument may be null; the chain connects them later.
    explicit LexTokenizer(Producer* source = nullptr, TokenIdGenerator* generator = nullptr,
                          TokenTextStore* store = nullptr, CompoundTokenDatabase* compounds = nullptr);
    ~LexTokenizer() override;

    Token NextToken() override;
    void SetCompoundTokenDatabase(CompoundTokenDatabase* compounds) { compounds_ = compounds; }
    // Where a lexeme that pass-through tokens fell inside (a word with
    // markup in it, python<em>X</em>.<em>Y</em>) is filed with its pieces:
    // new Word tokens for its texts and the pass-through tokens between them,
    // at its start and at its end, in text order. The pass-through tokens still follow
    // the lexeme.
    void SetInnerPassThroughDatabase(CompoundTokenDatabase* inner) { inner_ = inner; }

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

    // Whether the upstream has ended right after the units the scanner holds.
    bool InputEnded();
    // Whether an Internet name may start where the next lexeme starts: its
    // run of non-blank units holds what such a name needs. When it cannot,
    // the scanner leaves those rules out, which keeps it from reading to the
    // end of every long run for each short lexeme in it.
    virtual bool InternetNameMayStartHere();

    // Called by the rules.
    int AcceptLexeme(int type, std::size_t length);
    void SkipUnmatched(std::size_t length);
    // Whether the next lexeme starts apart from the text before it: at the
    // start, after a blank or a line break, or after an opening bracket or
    // quote.
    bool StandsApart() const;

private:
    // A run of non-blank units in the stream; positions are stream indexes,
    // the last-seen marks are index + 1 (0: none).
    struct Run {
        std::size_t start = 0;
        std::size_t end = 0;
        std::size_t position = 0;  // text units before it
        std::size_t lastAt = 0;
        std::size_t lastColonSlash = 0;
        std::size_t lastDot = 0;
        std::size_t lastSlash = 0;
    };

    bool FlushPassThrough(std::size_t position);
    void FileInnerPassThrough(Token token, const char16_t* text, std::size_t length, std::size_t end);
    bool AttachCompoundParts(Token token, const char16_t* text, std::size_t length, std::size_t end);
    // Drops a token with the parts it alone holds.
    void DropWithParts(Token token);

    // Pulls one upstream token into the stream (or the queues).
    void Stage();
    void StageUnit(char16_t unit);
    // Adds the unit to the word run; true when that made the run too long.
    bool TrackRun(char16_t unit, std::size_t index);
    void EndRun();
    void StartLongRun();
    void FinishLongRun();
    std::size_t StreamEnd() const { return streamBase_ + stream_.size(); }
    // The stream up to here may go to the scanner: a run still growing at
    // the end must be seen whole first.
    std::size_t ReadyEnd() const { return inRun_ ? run_.start : StreamEnd(); }

    CompoundTokenDatabase* compounds_;
    CompoundTokenDatabase* inner_ = nullptr;
    // The pass-through tokens last handed on, all at one position.
    std::vector<Token> flushed_;
    std::size_t flushedAt_ = static_cast<std::size_t>(-1);
    std::deque<Token> output_;
    std::size_t outputPosition_ = 0;  // units of text in the lexemes handed on
    std::deque<std::pair<Token, std::size_t>> passThrough_;
    std::deque<std::pair<Token, std::size_t>> compoundList_;

    // The unit stream from streamBase_ on: what the scanner was given (up to
    // handed_), then what was pulled ahead. Indexes count every unit, break
    // marks (U+0001) included; positions of the queues count text units only.
    std::u16string stream_;
    std::size_t streamBase_ = 0;
    std::size_t handed_ = 0;
    std::size_t consumed_ = 0;        // units of the stream matched so far
    std::size_t pulledPosition_ = 0;  // text units pulled so far
    bool upstreamEnded_ = false;
    bool passThroughLast_ = false;    // a pass-through token came after the last unit
    bool inRun_ = false;
    Run run_;
    std::size_t blankRun_ = 0;        // blank and separator units in a row
    std::deque<Run> runs_;            // finished runs the scanner has not passed yet
    // A run too long to scan, gathered while it lasts.
    bool inLongRun_ = false;
    std::size_t longRunPosition_ = 0;
    std::u16string longText_;
    std::vector<Token> longPassThrough_;

    std::size_t lexemeStart_ = 0;
    std::size_t lexemeLength_ = 0;
    char16_t lastUnit_ = u'\n';      // the last unit matched (or skipped)
    bool ended_ = false;
};

}  // namespace mv
