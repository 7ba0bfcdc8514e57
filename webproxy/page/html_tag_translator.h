#pragma once
// The proxy's tag step: the scheme's attribute rules as in the engine, and
// the page's character set declared anew. A page is sent out in another
// charset than it came in, so every META Content-Type declaration is
// rewritten to the output charset, and a page without one gets one at the
// end of its head.

#include <optional>
#include <string>

#include "engine/pipeline/markup/html_tag_translator.h"

namespace mv::page {

class HTMLTagTranslator : public mv::HTMLTagTranslator {
public:
    using mv::HTMLTagTranslator::HTMLTagTranslator;

    Token NextToken() override;

    void SetRewriteMetaCharset(bool rewrite) { rewriteMeta_ = rewrite; }
    void SetOutputCharsetName(std::u16string name) { outputCharsetName_ = std::move(name); }

    // A META Content-Type token rebuilt with the output charset; any other
    // token unchanged.
    Token RewriteMetaCharset(Token token);
    bool IsMetaContentType(Token token) const;
    // Where a missing declaration goes: the HEAD end tag, the BODY or SCRIPT
    // start tag, or any tag that cannot stand in a head.
    bool IsMetaInsertionPoint(Token token) const;

private:
    Token NewToken(std::uint32_t type, const std::u16string& text);

    bool rewriteMeta_ = false;
    std::u16string outputCharsetName_;
    bool metaWritten_ = false;
    std::optional<Token> pending_;
};

}  // namespace mv::page
