#pragma once
// The markup stages the scanning chains put in front of the sentence ender
// (sentence ends and element state of HTML and SGML text), with the tag
// table they share. In pull order:
//
//   source, SGMLTokenizer, HTMLRefSubstituter, [LexTokenizer,
//   MeasureUnitSplitter], HTMLNoTranslateFilter, NoTranslateFilter,
//   HTMLSentenceEnder, [sentence ender]

#include <string>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/markup/html_no_translate_filter.h"
#include "engine/pipeline/markup/html_ref_substituter.h"
#include "engine/pipeline/markup/html_sentence_ender.h"
#include "engine/pipeline/markup/no_translate_filter.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/markup/sgml_tokenizer.h"

namespace mv {

class BasicTranslator;
class MarkupErrorSink;

// "builtin://" and the name of a scheme compiled into the program.
std::string BuiltinSchemeLocation(const std::string& name);

class MarkupScanningStages {
public:
    // With keepReferences the references' original texts are filed in
    // References().
    MarkupScanningStages(BasicTranslator& chain, bool keepReferences);

    // Reads the scheme at the location (none when empty) into the table.
    void LoadScheme(const std::string& location, MarkupErrorSink* errors);
    // After the chain's own Connect: the lexer joins references into words,
    // line breaks end no sentence, the ender knows the markup.
    void ConnectTo(BasicTranslator& chain);

    // Hook bodies: what follows the source, what precedes the sentence ender.
    Producer* AfterSource(Producer* source);
    Producer* BeforeSentenceEnder(Producer* producer);

    SGMLMarkupTags& Tags() { return tags_; }
    CompoundTokenDatabase& NoTranslate() { return noTranslate_; }
    CompoundTokenDatabase* References() { return keepReferences_ ? &references_ : nullptr; }

private:
    TokenTextStore& store_;
    bool keepReferences_;
    SGMLMarkupTags tags_;
    CompoundTokenDatabase noTranslate_;
    CompoundTokenDatabase references_;
    SGMLTokenizer tokenizer_;
    HTMLRefSubstituter substituter_;
    HTMLNoTranslateFilter noTranslateBrackets_;
    NoTranslateFilter noTranslateFolder_;
    HTMLSentenceEnder htmlSentenceEnder_;
};

}  // namespace mv
