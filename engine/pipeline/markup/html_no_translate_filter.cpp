/*
 * Passes tokens on one at a time and slips the two control tokens in around a region, using a
 * one-token buffer. A call that has two tokens to hand over returns the first and leaves the
 * second in pending_, which the next call returns before it reads upstream. regionStart_ holds the
 * start tag that opened the current region; while it is set, tokens are only tested for closing
 * that region, and OpensRegion is not asked.
 */
#include "engine/pipeline/markup/html_no_translate_filter.h"

#include <algorithm>
#include <vector>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"

namespace mv {

HTMLNoTranslateFilter::HTMLNoTranslateFilter(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                                             TokenTextStore* store)
    : tags_(tags) {
    SetLink(upstream);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

Token HTMLNoTranslateFilter::NextToken() {
    if (pending_) {
        Token token = *pending_;
        pending_.reset();
        return token;
    }
    Token token = link_->NextToken();
    if (regionStart_) {
        if (ClosesRegion(token)) {
            // The closing token still belongs to the region, so it goes out now and
            // StartTranslating on the next call.
            pending_ = tokenIdGenerator_->NewToken(tokentype::StartTranslating);
            regionStart_.reset();
        }
        return token;
    }
    if (OpensRegion(token)) {
        regionStart_ = token;
        pending_ = token;
        return tokenIdGenerator_->NewToken(tokentype::StopTranslating);
    }
    std::vector<Token> components;
    if (inner_ != nullptr && TokenTypeOf(token) == tokentype::Word && inner_->GetComponents(token, components)) {
        // Markup before the word's first text came before the word and was seen there.
        const auto firstText = std::find_if(components.begin(), components.end(), [this](Token component) {
            return TokenTypeOf(component) == tokentype::Word && !tags_->IsMarkupToken(component);
        });
        // If the word has no text component, firstText is already the end and this search finds
        // nothing.
        const auto opening =
            std::find_if(firstText, components.end(), [this](Token component) { return OpensRegion(component); });
        if (opening != components.end()) {
            // The element's tags follow the word; its end tag closes the region.
            regionStart_ = *opening;
            // regionStart_ is the tag inside the word, not the word, because ClosesRegion compares
            // tag texts.
            pending_ = token;
            return tokenIdGenerator_->NewToken(tokentype::StopTranslating);
        }
    }
    return token;
}

bool HTMLNoTranslateFilter::OpensRegion(Token token) const {
    std::u16string_view text;
    int kind = -1;
    // An empty element has no content and no end tag to wait for, so it must not open a region.
    if (!tags_->IsMarkupToken(token) || !tags_->TokenText(token, &text) || !tags_->ParseMarkup(text, nullptr, &kind) ||
        kind != MarkupTags::kStartTag || tags_->IsEmptyElement(text)) {
        return false;
    }
    const MarkupSchemeTagSets* entry = tags_->FindTagEntry(text);
    return entry != nullptr && entry->DontTranslate;
}

bool HTMLNoTranslateFilter::ClosesRegion(Token token) const {
    std::u16string_view start;
    std::u16string_view text;
    if (!tags_->IsMarkupToken(*regionStart_) || !tags_->IsMarkupToken(token) || !tags_->TokenText(*regionStart_, &start) ||
        !tags_->TokenText(token, &text)) {
        return false;
    }
    return tags_->IsEndTagOf(start, text) || !tags_->CanContain(start, text);
}

}  // namespace mv
