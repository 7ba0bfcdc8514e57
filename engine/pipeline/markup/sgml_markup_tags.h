#pragma once
// The markup table of SGML and HTML: start tags, end tags, declarations,
// processing instructions, comments and character references as SGML
// writes them, carried by the markup token types 69 (start tag and
// everything tag-like), 70 (end tag) and 71 (reference).

#include "engine/pipeline/markup/markup_tags.h"

namespace mv {

class SGMLMarkupTags : public MarkupTags {
public:
    SGMLMarkupTags() = default;
    // Same tables, no text store.
    SGMLMarkupTags(const SGMLMarkupTags& other) = default;
    using MarkupTags::operator=;

    using MarkupTags::ParseMarkup;
    // Leading blanks, tabs and line feeds are skipped. "&name", "&#digits"
    // are references; "<name" start tags, "</name" end tags; "<!name" and
    // "<?name" are start tags whose name keeps its "!" or "?". Names run
    // over ASCII letters, digits, "." and "-"; the kind is set as soon as it
    // is known, also when the answer is false.
    bool ParseMarkup(const char16_t* text, std::size_t length, std::u16string* name, int* kind) const override;
    // "</" and the start tag's name, without its attributes.
    std::u16string MakeEndTag(std::u16string_view startTag) const override;
    // The end tag without its "/"; whatever followed the name stays.
    std::u16string MakeStartTag(std::u16string_view endTag) const override;
    bool IsMarkupToken(Token token) const override;
    std::unique_ptr<MarkupTags> Clone() const override;
    bool IsDeclarationOrPI(std::u16string_view text) const override;
    bool IsSGMLKind() const override { return true; }

    // Declarations and processing instructions are empty and may stand
    // anywhere.
    bool IsEmptyElement(std::u16string_view text) const override;
    using MarkupTags::CanContain;
    bool CanContain(std::u16string_view container, std::u16string_view contained) const override;
    // Token forms: a token that is not markup stands anywhere and contains
    // anything; a markup token without a text contains and fits nothing.
    bool CanContain(std::u16string_view container, Token contained) const;
    bool CanContain(Token container, std::u16string_view contained) const;
    bool CanContain(Token container, Token contained) const;
};

}  // namespace mv
