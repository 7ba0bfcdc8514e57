/*
 * Finds the document type identifier of a marked-up text by running its tokens through an SGML
 * tokenizer until a declaration turns up. ReadDocumentType lends the source the caller's generator
 * and a temporary text store, builds the chain on it and puts the previous ones back afterwards.
 * Tokens read on the way are consumed from the source; without a declaration, that is everything
 * up to the end of the file.
 */
#include "engine/pipeline/markup/doc_type_reader.h"

#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/pipeline/producer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {

namespace {

bool IsWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

bool IsNameCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.';
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - u'a' + u'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool ExtractDocTypeIdentifier(std::u16string_view markup, std::u16string& identifier) {
    const std::size_t declaration = markup.find(u"<!DOCTYPE");
    if (declaration == std::u16string_view::npos) return false;
    std::size_t i = declaration + 9;
    // Stops at the end of the text, so i never passes markup.size() and the substr below cannot
    // throw.
    const auto skip = [&](auto&& test) {
        while (i < markup.size() && test(markup[i])) ++i;
    };
    skip(IsWhiteSpace);
    skip(IsNameCharacter);
    skip(IsWhiteSpace);
    const std::u16string_view rest = markup.substr(i);
    if (!rest.starts_with(u"PUBLIC") && !rest.starts_with(u"SYSTEM")) return false;
    i += 6;
    skip(IsWhiteSpace);
    if (i >= markup.size()) return false;
    const char16_t quote = markup[i];
    // The closing mark must be the same unit as the opening one, so an apostrophe between double
    // quotes stays in the identifier. When there is none, identifier keeps its old value.
    const std::size_t close = markup.find(quote, i + 1);
    if (close == std::u16string_view::npos) return false;
    identifier.assign(markup.substr(i + 1, close - i - 1));
    return true;
}

SGMLDocTypeConsumer::SGMLDocTypeConsumer(Producer* source, SGMLMarkupTags* tags, TokenTextStore* store)
    : tags_(tags), store_(store) {
    SetLink(source);
    tags_->SetTextStore(store_);
}

std::u16string SGMLDocTypeConsumer::ReadDocType() {
    std::u16string result;
    for (;;) {
        const Token token = Link()->NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) return result;
        std::u16string_view text;
        std::u16string name;
        if (!tags_->IsMarkupToken(token) || !tags_->TokenText(token, &text) ||
            !tags_->ParseMarkup(text, &name, nullptr)) {
            continue;
        }
        if (EqualsIgnoringCase(name, u"!DOCTYPE")) {
            // The outcome is not checked: a declaration without PUBLIC or SYSTEM, such as !DOCTYPE
            // html, also ends the search and gives an empty string.
            ExtractDocTypeIdentifier(text, result);
            found_ = true;
            return result;
        }
        // A declaration inside a comment counts too, but a comment without one lets the loop go
        // on.
        if (name == u"!--" && ExtractDocTypeIdentifier(text, result)) {
            found_ = true;
            return result;
        }
    }
}

std::u16string ReadDocumentType(Producer& source, TokenIdGenerator& generator) {
    TokenIdGenerator* previousGenerator = source.GetTokenIdGenerator();
    TokenTextStore* previousStore = source.GetTokenTextStore();
    TokenTextStore store;
    source.SetTokenIdGenerator(&generator);
    source.SetTokenTextStore(&store);
    // Runs on every way out, exceptions included. Being declared after store but before the chain,
    // it is destroyed once the tokenizer is gone and while store still exists, so the source never
    // keeps a pointer to a dead store.
    struct GiveBack {
        Producer& source;
        TokenIdGenerator* generator;
        TokenTextStore* store;
        ~GiveBack() {
            source.SetTokenIdGenerator(generator);
            source.SetTokenTextStore(store);
        }
    } giveBack{source, previousGenerator, previousStore};
    SGMLMarkupTags tags;
    SGMLTokenizer tokenizer(&source, &tags, &generator, &store);
    SGMLDocTypeConsumer consumer(&tokenizer, &tags, &store);
    return consumer.ReadDocType();
}

}  // namespace mv
