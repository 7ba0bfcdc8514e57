#pragma once
// The frame of a page's output chain: HTML tokens from the source, the
// filters a display mode inserts through its hook, then the start-of-body
// filter. A display mode derives and overrides the hook.

#include <memory>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/markup/html_start_of_body_filter.h"
#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "webproxy/page/headers_and_anchors_filters.h"
#include "webproxy/page/html_tag_translator.h"

namespace mv::page {

class HTMLInserterChain : public Filter {
public:
    // A null generator or store is replaced by one the chain owns; a table
    // without a store gets the chain's.
    HTMLInserterChain(Producer* source, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);
    ~HTMLInserterChain() override;

    Token NextToken() override;

    // Called once, before the first token: the producer the start-of-body
    // filter is to read from, given the tokenizer.
    virtual Producer* InsertBeforeStartOfBody(Producer* producer) { return producer; }

    // Configured before the first token.
    HTMLStartOfBodyFilter& StartOfBodyFilter() { return *startOfBody_; }
    TokenIdGenerator* Generator() const { return generator_; }
    TokenTextStore* Store() const { return store_; }

protected:
    SGMLTokenizer& Tokenizer() { return *tokenizer_; }

    MarkupTags* tags_;

private:
    std::unique_ptr<TokenIdGenerator> ownedGenerator_;
    std::unique_ptr<TokenTextStore> ownedStore_;
    TokenIdGenerator* generator_;
    TokenTextStore* store_;
    bool notYetConnected_ = true;
    std::unique_ptr<SGMLTokenizer> tokenizer_;
    std::unique_ptr<HTMLStartOfBodyFilter> startOfBody_;
};

// The headers-and-anchors display: don't-copy filter, brackets around
// titles, headings, terms and links, their translations, and the output
// charset's declaration, between the tokenizer and the start-of-body filter.
class HTMLHandAChain : public HTMLInserterChain {
public:
    HTMLHandAChain(Producer* source, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store,
                   InlineTranslator* translator);

    Producer* InsertBeforeStartOfBody(Producer* producer) override;

    HTMLTagTranslator& TagTranslator() { return tagTranslator_; }

private:
    HTMLHeadersAndAnchorsFilter headersAndAnchors_;
    HTMLHandADontCopyFilter dontCopy_;
    TranslationEngineInlineFilter inline_;
    HTMLTagTranslator tagTranslator_;
};

// An untranslated page re-encoded for the output (the multilingual proxy's
// pages with the command window): only the tag step, which declares the
// output charset in the page's META, before the start-of-body filter. Both
// act on markup alone, so runs of text come through as one token each.
class HTMLPassThroughChain : public HTMLInserterChain {
public:
    HTMLPassThroughChain(Producer* source, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store);

    Producer* InsertBeforeStartOfBody(Producer* producer) override;

    HTMLTagTranslator& TagTranslator() { return tagTranslator_; }

private:
    HTMLTagTranslator tagTranslator_;
};

}  // namespace mv::page
