#pragma once
// Brackets the content of every element the scheme marks DONTTRANSLATE:
// StopTranslating before its start tag, StartTranslating after its end
// tag, or after the first markup the element cannot contain (which closes
// it). Nested elements of the same kind are not counted.

#include <optional>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class MarkupTags;

class HTMLNoTranslateFilter : public Filter {
public:
    HTMLNoTranslateFilter(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);

    Token NextToken() override;

private:
    bool OpensRegion(Token token) const;
    bool ClosesRegion(Token token) const;

    MarkupTags* tags_;
    std::optional<Token> pending_;
    std::optional<Token> regionStart_;
};

}  // namespace mv
