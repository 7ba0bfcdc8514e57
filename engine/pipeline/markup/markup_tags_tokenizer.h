#pragma once
// Splits a markup-scheme text (bytes of code page 1252) into its items:
// elements, comments, words and white space. Multi-part items (comments,
// unrecognised elements) are collected whole; every item text comes out
// as UTF-16.

#include <istream>
#include <string>

#include "engine/pipeline/markup/markup_scheme_item.h"
#include "engine/pipeline/markup/markup_tags_flex_lexer.h"

namespace mv {

class MarkupTagsTokenizer : public MarkupTagsFlexLexer {
public:
    // The stream is not owned; null reads nothing.
    explicit MarkupTagsTokenizer(std::istream* input = nullptr);
    ~MarkupTagsTokenizer() override;
    MarkupTagsTokenizer(const MarkupTagsTokenizer&) = delete;
    MarkupTagsTokenizer& operator=(const MarkupTagsTokenizer&) = delete;

    // Reads on from the stream's current position, from the initial state.
    void SetInput(std::istream* input);

    // The next item and its text; EndOfInput with an empty text at the end,
    // and again on every later call.
    MarkupSchemeItem NextItem(std::u16string& text);

    // The generated matcher: the kind of the next item, 0 at the end.
    int yylex() override;

protected:
    int LexerInput(char* buffer, int maximum) override;
    void LexerOutput(const char* buffer, int size) override;
    [[noreturn]] void LexerError(const char* message) override;

private:
    // Called by the comment rule: whether the collected text now ends a
    // comment ("--" right before the ">").
    bool CollectedEndsComment() const;

    std::istream* input_;
    std::string collected_;
};

}  // namespace mv
