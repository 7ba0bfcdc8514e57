/*
 * Joins the markup stages to the plain-text chain and keeps the state they share. The constructor
 * links the stages within each group; each Insert hook then ties the head of its group to the
 * producer it is given and returns the group's tail. Prepare loads the markup scheme and the
 * elements open at the start. As text passes through, the token hooks decide which tokens may be
 * let go and clear their entries from the shared databases.
 */
#include "engine/translator/sgml_mvejb_translator.h"

#include <algorithm>

#include "engine/pipeline/english/lex_tokenizer.h"
#include "engine/pipeline/english/english_sentence_ender.h"
#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"

namespace mv {

std::string MakeBuiltinURL(const std::string& name) { return "builtin://" + name; }

// The stages hold pointers to the tag table, the element record and the token databases, so those
// members are declared ahead of them. Links given as null here are filled in by the Insert hooks.
// PreSplit() is read once, after the base is built, so the choice of sentence ender is fixed for
// the life of the chain.
SGMLMVEJBTranslator::SGMLMVEJBTranslator(const PlainChainPreferences& preferences,
                                         const MarkupChainPreferences& markup, IUnknown* source, IUnknown* sink,
                                         IUnknown* progress, const TranslationSettings& settings)
    : MVEJBTranslator(preferences, source, sink, progress, settings),
      markup_(markup),
      record_(&tags_, &TextStore(), &Generator()),
      tokenizer_(nullptr, &tags_, &Generator(), &TextStore()),
      substituter_(&tokenizer_, &tags_, &Generator(), &TextStore(), &references_),
      noTranslateBrackets_(nullptr, &tags_, &Generator(), &TextStore()),
      noTranslateFolder_(&noTranslateBrackets_, &Generator(), &noTranslate_),
      htmlSentenceEnder_(&noTranslateFolder_, &tags_, &Generator()),
      recorder_(&htmlSentenceEnder_, &tags_, &Generator(), &TextStore(), &record_),
      charSet_(nullptr, &tags_, &Generator(), &TextStore()),
      annotator_(&charSet_, &tags_, &Generator(), &TextStore(), &Correspondences(), &record_),
      tagTranslator_(nullptr, &tags_, &Generator(), &TextStore(), markup.attributeTranslator,
                     markup.gateHeldExclusively),
      startOfBody_(&tagTranslator_, &tags_, &Generator(), &TextStore()),
      expander_(&startOfBody_, &Generator(), &noTranslate_),
      useHTMLSentenceEnder_(!PreSplit()) {
    record_.SetLineRules(markup.lineRules);
    // The source's characters are let go of once scanned, as the plain
    // chain's tokenizer does.
    tokenizer_.SetDropConsumedTokens(true);
    // The sink looks at the same two databases that the substituter and the folder were given, so
    // entries must stay until their tokens are released.
    SinkConsumer().SetReferenceDatabase(&references_);
    SinkConsumer().SetNoTranslateDatabase(&noTranslate_);
    tags_.SetTextStore(&TextStore());
    startOfBody_.SetBaseURL(markup_.baseURL);
    annotator_.SetInnerMarkup(&innerMarkup_);
    htmlSentenceEnder_.SetNoTranslateDatabase(&noTranslate_, &TextStore());
}

SGMLMVEJBTranslator::~SGMLMVEJBTranslator() = default;

void SGMLMVEJBTranslator::Prepare() {
    MVEJBTranslator::Prepare();
    const std::string location =
        markup_.html ? MakeBuiltinURL(markup_.builtinScheme) : markup_.sgmlSchemeLocation;
    // Only SGML can come without a location; the built-in one has at least its prefix.
    if (!location.empty()) {
        MarkupSchemeReader reader;
        LoadMarkupScheme(reader, tags_, location, &TextStore(), markup_.errors);
    }
    tags_.SetTextStore(&TextStore());
    // The saved elements are read once the scheme says which are empty.
    if (!primed_) {
        // A repeated Prepare loads the scheme again but not the start context, which would
        // otherwise replay the opening elements over a record already in use. Annotator() is
        // virtual, so a derived class's annotator gets the state; a call from the constructor
        // would not reach it.
        primed_ = true;
        if (!markup_.startContext.empty()) record_.LoadSnapshot(markup_.startContext);
        Annotator().SetElementState(record_.Snapshot());
    }
}

void SGMLMVEJBTranslator::Connect() {
    MVEJBTranslator::Connect();
    // The lexer, both no-translate stages and the annotator share innerMarkup_, so a word split by
    // markup is known to all of them under the same token.
    Lexer()->SetCompoundTokenDatabase(&references_);
    Lexer()->SetInnerPassThroughDatabase(&innerMarkup_);
    noTranslateFolder_.SetInnerPassThroughDatabase(&innerMarkup_, &references_);
    noTranslateBrackets_.SetInnerMarkup(&innerMarkup_);
    noTranslateFolder_.SetTokenTextStore(&TextStore());
    SentenceEnder()->SetLineBreakRules(false);
    SentenceEnder()->SetMarkupTags(&tags_);
}

void SGMLMVEJBTranslator::AddFinishedTokens(Token closing, std::vector<Token>& tokens) {
    record_.ForgetBefore(closing, Annotator().OutputElements(), tokens);
}

bool SGMLMVEJBTranslator::StillHeld(Token token) {
    // The element state keeps the open elements and what may still be
    // written around them; the output's open elements come from it.
    if (record_.Holds(token)) return true;
    const std::vector<Token>& open = Annotator().OutputElements();
    return std::find(open.begin(), open.end(), token) != open.end();
}

// Appends to `tokens` the parts that go together with this token, and drops its database entries.
// Components are read before they are removed, as the parts could not be found afterwards. For a
// word made of "ab", a tag and "cd", the two text pieces are added and the tag is not.
void SGMLMVEJBTranslator::ForgetReleased(Token token, std::vector<Token>& tokens) {
    MVEJBTranslator::ForgetReleased(token, tokens);
    Annotator().Forget(token);
    // A character from a reference holds the reference's own tokens.
    std::vector<Token> parts;
    if (references_.GetComponents(token, parts)) {
        references_.RemoveComponents(token);
        tokens.insert(tokens.end(), parts.begin(), parts.end());
    }
    // A word's pieces around its markup are its own; the markup went on by itself.
    if (innerMarkup_.GetComponents(token, parts)) {
        innerMarkup_.RemoveComponents(token);
        for (Token part : parts) {
            if (TokenTypeOf(part) == tokentype::Word && !tags_.IsMarkupToken(part)) tokens.push_back(part);
        }
    }
    // The parts of a passage kept from translation were written themselves.
    noTranslate_.RemoveComponents(token);
    // A sentence that went out with the next one leaves its entries behind.
    Sentences().RemoveComponents(token);
    Correspondences().erase(TokenSerialOf(token));
    Matches().erase(TokenSerialOf(token));
}

Producer* SGMLMVEJBTranslator::InsertAfterSource(Producer* producer) {
    tokenizer_.SetLink(producer);
    return &substituter_;
}

// The HTML sentence ender was linked to the folder at construction, so either tail leads back
// through the folder and the brackets to `producer`.
Producer* SGMLMVEJBTranslator::InsertBeforeSentenceEnder(Producer* producer) {
    noTranslateBrackets_.SetLink(producer);
    return useHTMLSentenceEnder_ ? static_cast<Producer*>(&htmlSentenceEnder_) : &noTranslateFolder_;
}

Producer* SGMLMVEJBTranslator::InsertBeforeTranslator(Producer* producer) {
    // Replaces the link given at construction, so the recorder pulls from the hook's producer.
    recorder_.SetLink(producer);
    return &recorder_;
}

// The plain chain's own stages come first, then the character set filter. The annotator is linked
// here again because a derived class may supply another one; the start-of-body filter and the
// expander already hang on the tag translator.
Producer* SGMLMVEJBTranslator::InsertBeforeConsumer(Producer* producer) {
    charSet_.SetLink(MVEJBTranslator::InsertBeforeConsumer(producer));
    HTMLAnnotator& annotator = Annotator();
    annotator.SetLink(&charSet_);
    tagTranslator_.SetLink(&annotator);
    return &expander_;
}

}  // namespace mv
