#include "engine/pipeline/markup/html_no_translate_filter.h"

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
    return token;
}

bool HTMLNoTranslateFilter::OpensRegion(Token token) const {
    std::u16string_view text;
    int kind = -1;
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
