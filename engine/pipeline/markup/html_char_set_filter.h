#pragma once
// Writes every character of the translated text that has a named
// reference in the scheme as that reference ("<" as "&lt;"), so that the
// page shows it as a character and not as markup. Markup passes unchanged.

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class MarkupTags;

class HTMLCharSetFilter : public Filter {
public:
    HTMLCharSetFilter(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);

    Token NextToken() override;

private:
    MarkupTags* tags_;
};

}  // namespace mv
