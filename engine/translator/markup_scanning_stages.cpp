/*
 * Links markup stages into a translator chain as two segments, one behind the source and one ahead
 * of the sentence ender, both working with the tag table tags_. The constructor joins the stages
 * within each segment but leaves its first stage without an upstream; AfterSource and
 * BeforeSentenceEnder supply that link and return the segment's last stage, from which the chain
 * goes on pulling.
 */
#include "engine/translator/markup_scanning_stages.h"

#include "engine/pipeline/english/english_sentence_ender.h"
#include "engine/pipeline/english/lex_tokenizer.h"
#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/translator/basic_translator.h"

namespace mv {

std::string BuiltinSchemeLocation(const std::string& name) { return "builtin://" + name; }

MarkupScanningStages::MarkupScanningStages(BasicTranslator& chain, bool keepReferences)
    : store_(chain.TextStore()),
      keepReferences_(keepReferences),
      tokenizer_(nullptr, &tags_, &chain.Generator(), &chain.TextStore()),
      substituter_(&tokenizer_, &tags_, &chain.Generator(), &chain.TextStore(),
                   keepReferences ? &references_ : nullptr),
      noTranslateBrackets_(nullptr, &tags_, &chain.Generator(), &chain.TextStore()),
      noTranslateFolder_(&noTranslateBrackets_, &chain.Generator(), &noTranslate_),
      htmlSentenceEnder_(&noTranslateFolder_, &tags_, &chain.Generator()) {
    tags_.SetTextStore(&store_);
    // The sentence ender must get the same database as the folder ahead of it, so that both work
    // from one set of entries.
    htmlSentenceEnder_.SetNoTranslateDatabase(&noTranslate_, &store_);
}

void MarkupScanningStages::LoadScheme(const std::string& location, MarkupErrorSink* errors) {
    if (!location.empty()) {
        MarkupSchemeReader reader;
        LoadMarkupScheme(reader, tags_, location, &store_, errors);
    }
    tags_.SetTextStore(&store_);
}

void MarkupScanningStages::ConnectTo(BasicTranslator& chain) {
    // This is the database the substituter was given, passed on only when it was given one.
    if (keepReferences_) chain.Lexer()->SetCompoundTokenDatabase(&references_);
    chain.SentenceEnder()->SetLineBreakRules(false);
    chain.SentenceEnder()->SetMarkupTags(&tags_);
}

Producer* MarkupScanningStages::AfterSource(Producer* source) {
    tokenizer_.SetLink(source);
    return &substituter_;
}

Producer* MarkupScanningStages::BeforeSentenceEnder(Producer* producer) {
    noTranslateBrackets_.SetLink(producer);
    return &htmlSentenceEnder_;
}

}  // namespace mv
