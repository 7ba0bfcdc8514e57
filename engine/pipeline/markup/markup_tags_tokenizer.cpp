/*
 * Turns a byte stream into scheme items with UTF-16 texts. NextItem runs the generated matcher,
 * which draws its bytes through LexerInput; a scanner error ends the reading with an exception.
 */
#include "engine/pipeline/markup/markup_tags_tokenizer.h"

#include <iostream>

#include "engine/pipeline/english/scanner_error.h"
#include "platform/win32/codepage.h"

namespace mv {

MarkupTagsTokenizer::MarkupTagsTokenizer(std::istream* input) : input_(input) {}

MarkupTagsTokenizer::~MarkupTagsTokenizer() = default;

MarkupSchemeItem MarkupTagsTokenizer::NextItem(std::u16string& text) {
    int kind = yylex();
    if (kind == 0) {
        text.clear();
        return MarkupSchemeItem::EndOfInput;
    }
    auto item = static_cast<MarkupSchemeItem>(kind);
    bool collected = item == MarkupSchemeItem::UnrecognisedStartElement ||
                     item == MarkupSchemeItem::UnrecognisedEndElement || item == MarkupSchemeItem::Comment;
    // Items built from several matches have their whole text in collected_, the others in the
    // matcher's own buffer. That buffer changes with the next match, so the text is converted at
    // once.
    std::string_view narrow = collected ? std::string_view(collected_)
                                        : std::string_view(YYText(), static_cast<std::size_t>(YYLeng()));
    text = ToWide(narrow, CP_WINDOWS_1252);
    return item;
}

int MarkupTagsTokenizer::LexerInput(char* buffer, int maximum) {
    if (input_ == nullptr || maximum <= 0 || !*input_) {
        return 0;
    }
    // A short last read puts the stream in a failed state, but gcount still reports its bytes. The
    // next call then returns 0, which flex takes as the end.
    input_->read(buffer, maximum);
    return static_cast<int>(input_->gcount());
}

void MarkupTagsTokenizer::LexerOutput(const char*, int) {
    // A lone ">" or "/" between items is dropped.
}

void MarkupTagsTokenizer::LexerError(const char* message) {
    std::cerr << message << '\n';
    throw ScannerError(message);
}

bool MarkupTagsTokenizer::CollectedEndsComment() const {
    std::size_t n = collected_.size();
    return n >= 3 && collected_[n - 3] == '-' && collected_[n - 2] == '-';
}

}  // namespace mv
