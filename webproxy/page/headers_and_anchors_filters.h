#pragma once
// The filters of the headers-and-anchors display: the page stays English
// and the Japanese translation of its title, headings, terms and links is
// added right after their text.

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {
class MarkupTags;
}

namespace mv::page {

// Drops the tags that the scheme marks DONTCOPY or gives a DONTCOPYATTRIBUTES
// list; their text stays.
class HTMLHandADontCopyFilter : public Filter {
public:
    HTMLHandADontCopyFilter(Producer* source, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);
    Token NextToken() override;

private:
    MarkupTags* tags_;
};

// Brackets the content of TITLE, H1 to H6, DT and A with StartTranslating
// and StopTranslating; one element at a time.
class HTMLHeadersAndAnchorsFilter : public Filter {
public:
    HTMLHeadersAndAnchorsFilter(Producer* source, MarkupTags* tags, TokenIdGenerator* generator,
                                TokenTextStore* store);
    Token NextToken() override;

private:
    bool ClosesOpenElement(Token token) const;
    bool OpensElement(Token token) const;

    MarkupTags* tags_;
    Token pending_ = 0;
    // The open element's start tag; its token goes on before the element
    // closes, so its text is kept here.
    bool open_ = false;
    std::u16string openText_;
    std::set<std::u16string> elementNames_;
};

// What the inline filter asks for each bracketed text; may throw.
class InlineTranslator {
public:
    virtual ~InlineTranslator() = default;
    virtual std::u16string Translate(const std::u16string& text) = 0;
};

// Passes every token on and, where a bracket closes (and at the end of the
// page), adds the translation of the bracketed text: in the body inside a
// FONT of its own colour. A failed translation adds nothing.
class TranslationEngineInlineFilter : public Filter {
public:
    TranslationEngineInlineFilter(Producer* source, MarkupTags* tags, TokenIdGenerator* generator,
                                  TokenTextStore* store, InlineTranslator* translator);
    Token NextToken() override;

private:
    void TranslateCollected();
    Token NewToken(std::uint32_t type, const std::u16string& text);

    MarkupTags* tags_;
    InlineTranslator* translator_;
    bool inBody_ = false;
    unsigned depth_ = 0;
    // The bracketed text so far (its tokens go on before it is translated).
    std::u16string collected_;
    std::deque<Token> output_;
};

}  // namespace mv::page
