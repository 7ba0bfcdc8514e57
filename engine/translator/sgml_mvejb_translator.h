#pragma once
// The chain for HTML and SGML text: the plain-text chain with the markup
// stages at its four hooks. In pull order:
//
//   source, SGMLTokenizer, HTMLRefSubstituter, LexTokenizer,
//   MeasureUnitSplitter, HTMLNoTranslateFilter, NoTranslateFilter,
//   [HTMLSentenceEnder], sentence ender, SentenceRetriever,
//   HTMLStateRecorder, EtoJTranslator, DigitConverter, POSRetriever,
//   HTMLCharSetFilter, annotator, HTMLTagTranslator_EX,
//   HTMLStartOfBodyFilter, NoTranslateExpander, sink consumer
//
// The HTML sentence ender is left out when the client splits the text
// into sentences itself.

#include <memory>
#include <string>
#include <vector>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/markup/html_annotator.h"
#include "engine/pipeline/markup/html_char_set_filter.h"
#include "engine/pipeline/markup/html_no_translate_filter.h"
#include "engine/pipeline/markup/html_ref_substituter.h"
#include "engine/pipeline/markup/html_sentence_ender.h"
#include "engine/pipeline/markup/html_start_of_body_filter.h"
#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/markup/no_translate_filter.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/translator/html_tag_translator_ex.h"
#include "engine/translator/mvejb_translator.h"

namespace mv {

class MarkupErrorSink;

// What the markup chain takes from the run.
struct MarkupChainPreferences {
    // HTML reads the built-in scheme; SGML the scheme file of its type.
    bool html = true;
    std::string builtinScheme = "HTMLMarkup";
    // "file:///" and a path; empty loads no scheme.
    std::string sgmlSchemeLocation;
    // The "HTMLBaseURL" preference.
    std::u16string baseURL;
    // The elements open where the text starts (saved by an earlier piece).
    std::vector<std::u16string> startContext;
    // Whether the run holds the dictionary gate alone.
    bool gateHeldExclusively = false;
    AttributeValueTranslatorFactory attributeTranslator;
    // Scheme problems; may be null.
    MarkupErrorSink* errors = nullptr;
    // The product line's rules of the element state.
    MarkupLineRules lineRules = MarkupLineRules::kMultilingual;
};

std::string MakeBuiltinURL(const std::string& name);

class SGMLMVEJBTranslator : public MVEJBTranslator {
public:
    SGMLMVEJBTranslator(const PlainChainPreferences& preferences, const MarkupChainPreferences& markup,
                        IUnknown* source, IUnknown* sink, IUnknown* progress, const TranslationSettings& settings);
    ~SGMLMVEJBTranslator() override;

    void Prepare() override;
    void Connect() override;
    Producer* InsertAfterSource(Producer* producer) override;
    Producer* InsertBeforeSentenceEnder(Producer* producer) override;
    Producer* InsertBeforeTranslator(Producer* producer) override;
    Producer* InsertBeforeConsumer(Producer* producer) override;

    // The annotator the chain wires.
    virtual HTMLAnnotator& Annotator() { return annotator_; }

    SGMLMarkupTags& Tags() { return tags_; }
    HTMLStateRecord& StateRecord() { return record_; }
    bool UsesHTMLSentenceEnder() const { return useHTMLSentenceEnder_; }
    const HTMLTagTranslator_EX& TagTranslator() const { return tagTranslator_; }

protected:
    void AddFinishedTokens(Token closing, std::vector<Token>& tokens) override;
    bool StillHeld(Token token) override;
    void ForgetReleased(Token token, std::vector<Token>& tokens) override;

private:
    MarkupChainPreferences markup_;
    SGMLMarkupTags tags_;
    HTMLStateRecord record_;
    CompoundTokenDatabase noTranslate_;
    CompoundTokenDatabase references_;
    // Words with markup inside them, with their pieces.
    CompoundTokenDatabase innerMarkup_;
    SGMLTokenizer tokenizer_;
    HTMLRefSubstituter substituter_;
    HTMLNoTranslateFilter noTranslateBrackets_;
    NoTranslateFilter noTranslateFolder_;
    HTMLSentenceEnder htmlSentenceEnder_;
    HTMLStateRecorder recorder_;
    HTMLCharSetFilter charSet_;
    HTMLAnnotator annotator_;
    HTMLTagTranslator_EX tagTranslator_;
    HTMLStartOfBodyFilter startOfBody_;
    NoTranslateExpander expander_;
    bool useHTMLSentenceEnder_;
    bool primed_ = false;
};

}  // namespace mv
