/*
 * Three filters pull tokens one at a time through their links and share one generator and store.
 * The first removes unwanted tags, the second puts StartTranslating and StopTranslating around the
 * content of chosen elements, and the third consumes these brackets and adds a translation.
 * StopTranslating comes before the token that closes the element, so the translation lands inside
 * it. In the body, <H1>News</H1> comes out as <H1>, News, <FONT>, a space, the translation,
 * </FONT>, </H1>.
 */
#include "webproxy/page/headers_and_anchors_filters.h"

#include "engine/pipeline/markup/html_start_of_body_filter.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"

namespace mv::page {

HTMLHandADontCopyFilter::HTMLHandADontCopyFilter(Producer* source, MarkupTags* tags, TokenIdGenerator* generator,
                                                 TokenTextStore* store)
    : tags_(tags) {
    SetLink(source);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

// Loops so that a run of dropped tags costs the caller nothing: it gets the next token that stays.
// Text, markup without a readable text and tags the scheme does not list pass unchanged.
Token HTMLHandADontCopyFilter::NextToken() {
    for (;;) {
        const Token token = Link()->NextToken();
        std::u16string_view text;
        if (!tags_->IsMarkupToken(token) || !tags_->TokenText(token, &text)) return token;
        const MarkupSchemeTagSets* entry = tags_->FindTagEntry(text);
        // A nonempty DontCopyAttributes list is enough to drop the tag; which attributes the tag
        // really carries is not looked at.
        if (entry == nullptr || (!entry->DontCopy && entry->DontCopyAttributes.empty())) return token;
        Drop(token);
    }
}

// The names must be in upper case, because OpensElement looks up the upper-cased tag name in this
// set.
HTMLHeadersAndAnchorsFilter::HTMLHeadersAndAnchorsFilter(Producer* source, MarkupTags* tags,
                                                         TokenIdGenerator* generator, TokenTextStore* store)
    : tags_(tags), elementNames_{u"A", u"DT", u"H1", u"H2", u"H3", u"H4", u"H5", u"H6", u"TITLE"} {
    SetLink(source);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

bool HTMLHeadersAndAnchorsFilter::ClosesOpenElement(Token token) const {
    // Text stays inside, and so do the bare tokens the tokenizer puts after
    // breaking tags; the end of the page closes.
    if (TokenTypeOf(token) == tokentype::EndOfFile) return true;
    if (!tags_->IsMarkupToken(token)) return false;
    std::u16string_view text;
    if (!tags_->TokenText(token, &text)) return true;
    // Besides its own end tag, a tag that the scheme does not allow inside the element closes it,
    // which covers elements whose end tag was left out.
    return tags_->IsEndTagOf(openText_, text) || !tags_->CanContain(openText_, text);
}

bool HTMLHeadersAndAnchorsFilter::OpensElement(Token token) const {
    std::u16string_view text;
    std::u16string name;
    int kind = -1;
    return TokenTypeOf(token) == tokentype::MarkupStartTag && tags_->TokenText(token, &text) &&
           tags_->ParseMarkup(text, &name, &kind) && kind == MarkupTags::kStartTag &&
           elementNames_.count(UpperAscii(name)) != 0;
}

// Holds back at most one token, because a bracket adds one token next to the one just read. While
// an element is open, no other can open: a link inside a heading is translated as part of the
// heading, not a second time.
Token HTMLHeadersAndAnchorsFilter::NextToken() {
    if (pending_ != 0) {
        const Token token = pending_;
        pending_ = 0;
        return token;
    }
    const Token token = Link()->NextToken();
    if (open_) {
        if (!ClosesOpenElement(token)) return token;
        // The closing token waits for the next call, so that StopTranslating goes out ahead of it.
        pending_ = token;
        open_ = false;
        openText_.clear();
        return tokenIdGenerator_->NewToken(tokentype::StopTranslating);
    }
    if (OpensElement(token)) {
        open_ = true;
        std::u16string_view text;
        tags_->TokenText(token, &text);
        openText_ = text;
        // The start tag itself goes out first and the bracket follows, which keeps the tag outside
        // the bracketed content.
        pending_ = tokenIdGenerator_->NewToken(tokentype::StartTranslating);
    }
    return token;
}

TranslationEngineInlineFilter::TranslationEngineInlineFilter(Producer* source, MarkupTags* tags,
                                                             TokenIdGenerator* generator, TokenTextStore* store,
                                                             InlineTranslator* translator)
    : tags_(tags), translator_(translator) {
    SetLink(source);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

Token TranslationEngineInlineFilter::NewToken(std::uint32_t type, const std::u16string& text) {
    const Token token = tokenIdGenerator_->NewToken(type);
    tokenTextStore_->SetText(token, text);
    return token;
}

void TranslationEngineInlineFilter::TranslateCollected() {
    // The text is taken out and the member cleared before anything can fail, so the next element
    // starts empty even if the translator throws.
    const std::u16string text = std::move(collected_);
    collected_.clear();
    try {
        if (translator_ == nullptr) return;
        // Runs before anything is queued, so a throw here leaves no half-written FONT behind.
        const std::u16string translation = translator_->Translate(text);
        // A title in the head gets only the space and the translation, as FONT is not allowed
        // there.
        if (inBody_) output_.push_back(NewToken(tokentype::MarkupStartTag, u"<FONT COLOR=\"#803030\">"));
        output_.push_back(NewToken(tokentype::Space, u" "));
        output_.push_back(NewToken(tokentype::Word, translation));
        if (inBody_) output_.push_back(NewToken(tokentype::MarkupEndTag, u"</FONT>"));
    } catch (...) {
        // The element stays untranslated; the page goes on.
    }
}

Token TranslationEngineInlineFilter::NextToken() {
    // One token read may queue none, as with a bracket, or several, as with a translation, so
    // reading goes on until something can be returned.
    while (output_.empty()) {
        const Token token = Link()->NextToken();
        const std::uint32_t type = TokenTypeOf(token);
        if (type == tokentype::EndOfFile) {
            depth_ = 0;
            TranslateCollected();
            output_.push_back(token);
        } else if (type == tokentype::StopTranslating) {
            Drop(token);
            // Translates only when the outermost bracket closes. The test for depth_ > 0 lets a
            // stray StopTranslating pass without wrapping the unsigned counter.
            if (depth_ > 0 && --depth_ == 0) TranslateCollected();
        } else if (type == tokentype::StartTranslating) {
            Drop(token);
            ++depth_;
        } else {
            // Stays set for the rest of the page once a token appears that cannot stand in a head.
            if (!inBody_ && !MayStandInHead(*tags_, token)) inBody_ = true;
            // Markup and blank tokens inside a bracket still go out to the page but add nothing to
            // the text for the translator.
            if (depth_ > 0 && IsTextTokenType(type) && type != tokentype::Newline && type != tokentype::Space &&
                type != tokentype::Tab) {
                collected_ += tokenTextStore_->TextOf(token);
            }
            output_.push_back(token);
        }
    }
    const Token token = output_.front();
    output_.pop_front();
    return token;
}

}  // namespace mv::page
