#pragma once
// The interlinear display's merge: reads the translated HTML (its source)
// and the page's own text (through a ProxySourceProducer and a tokenizer of
// its own), and writes each passage of the page followed by its translation
// in colour. Passages end at the scheme's breaking tags, which both streams
// carry; a tag missing from one stream holds the passages read meanwhile
// until a later tag matches, so they still come out in order.

#include <deque>
#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/markup/html_tag_translator.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "webproxy/page/proxy_source_producer.h"

namespace mv::page {

class ProxyShowBothFormatter : public Filter {
public:
    ProxyShowBothFormatter();
    ~ProxyShowBothFormatter() override;

    // The translated HTML's tokenizer.
    void SetSource(Producer* translation) { SetLink(translation); }
    // Given to the page's own tokenizer and source producer as well.
    void SetTokenIdGenerator(TokenIdGenerator* generator) override;
    void SetTokenTextStore(TokenTextStore* store) override;
    // "Japanese" picks the scheme "HTMLMarkupJ", anything else "HTMLMarkup";
    // read when the first token is asked for.
    void SetLanguage(std::u16string language) { language_ = std::move(language); }
    ProxySourceProducer& SourceProducer() { return sourceProducer_; }

    Token NextToken() override;

    // Whether the passage ending at `a` in one stream ends at `b` in the
    // other: the same tag, or (not in the multilingual line) two end tags
    // where `b` cannot stand inside the element `a` closes.
    bool TagsMatch(Token a, Token b);

private:
    struct Passage {
        Token tag;
        std::vector<Token> tokens;
    };

    void LoadScheme();
    std::u16string_view TextOf(Token token) const;
    const MarkupSchemeTagSets* EntryOf(Token token) const;
    bool IsReference(Token token) const;
    // The tag name and kind of a markup token; false when it does not parse.
    bool Parse(Token token, std::u16string* name, int* kind) const;

    void Synchronise(Token tag);
    bool Align(Token tag);
    void Finish(Token eof);
    void FlushSourceBacklog();
    void FlushTranslation();
    void WriteTranslation(const std::vector<std::vector<Token>*>& groups);
    void EmitSource(std::vector<Token>& tokens);
    void WriteAsTranslation(std::vector<Token>& tokens);
    bool HasVisibleText(const std::vector<Token>& tokens) const;
    // Follows the kept-code elements of the translation; true for a token
    // inside one (its text is the page's own, already shown once).
    bool InKeptCode(Token token);
    bool OpenFont();
    void EmitNew(std::uint32_t type, std::u16string_view text);
    // Every token leaves through here; `own` for the break and colour tags made here.
    void Emit(Token token, bool own = false);

    SGMLMarkupTags tags_;
    bool schemeLoaded_ = false;
    std::u16string language_;
    ProxySourceProducer sourceProducer_;
    std::unique_ptr<SGMLTokenizer> sourceTokenizer_;
    std::unique_ptr<HTMLTagTranslator> attributeRemover_;
    bool bodyStarted_ = false;
    bool outsideSelect_ = true;
    bool lineBreakAllowed_ = true;
    std::deque<Token> output_;
    std::vector<Token> pendingTranslation_;
    // Kept code of the translation: CODE elements open inside the marked
    // one (-1: outside), and the text tokens read inside.
    int keptDepth_ = -1;
    std::unordered_set<Token> keptTokens_;
    std::vector<Token> pendingSource_;
    std::vector<Passage> sourceBacklog_;
    std::vector<Passage> translationBacklog_;
};

}  // namespace mv::page
