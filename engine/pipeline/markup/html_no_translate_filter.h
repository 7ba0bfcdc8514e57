#pragma once
// Brackets the content of every element the scheme marks DONTTRANSLATE:
// StopTranslating before its start tag, StartTranslating after its end
// tag, or after the first markup the element cannot contain (which closes
// it). Nested elements of the same kind are not counted.

#include <optional>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class CompoundTokenDatabase;
class MarkupTags;

class HTMLNoTranslateFilter : public Filter {
public:
    HTMLNoTranslateFilter(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);

    Token NextToken() override;

    // Where the word scanner files a word with markup inside it. A word that
    // holds the start tag of such an element (lib<var>name</var>.so) is kept
    // whole, from StopTranslating before it to the element's end.
    void SetInnerMarkup(const CompoundTokenDatabase* inner) { inner_ = inner; }

private:
    bool OpensRegion(Token token) const;
    bool ClosesRegion(Token token) const;

    MarkupTags* tags_;
    const CompoundTokenDatabase* inner_ = nullptr;
    std::optional<Token> pending_;
    std::optional<Token> regionStart_;
};

}  // namespace mv
