#pragma once
// What the quote closer and the sentence ender ask of a chain's markup tag
// table. The plain-text chains have none; the HTML and SGML chains hand
// their table in through this view.

#include <cstddef>
#include <string>

#include "engine/pipeline/token.h"

namespace mv {

class MarkupTagQueries {
public:
    // Markup kinds of ParseMarkup.
    static constexpr int kReference = 0;
    static constexpr int kStartTag = 1;
    static constexpr int kEndTag = 2;

    // Whether the token's type is one of the table's markup types.
    virtual bool IsMarkupToken(Token token) const = 0;
    // Whether the text is markup; its upper-cased name and its kind.
    virtual bool ParseMarkup(const char16_t* text, std::size_t length, std::u16string* name, int* kind) const = 0;
    // Whether the table is of the SGML kind (the only kind that tells line
    // breaks inside preformatted elements).
    virtual bool IsSGMLKind() const = 0;

protected:
    ~MarkupTagQueries() = default;
};

}  // namespace mv
