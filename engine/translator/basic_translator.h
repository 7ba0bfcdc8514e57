#pragma once
// The chain object of the translation pipeline: owns the per-run objects
// (token generator and text store, the tables the stages share, the
// analysis options) and the standard stages, and wires them between a
// source and a terminal consumer in a fixed order:
//
//   source, [after source], LexTokenizer, MeasureUnitSplitter,
//   [before sentence ender], sentence ender, SentenceRetriever,
//   [before translator], EtoJTranslator, DigitConverter,
//   [before consumer], terminal consumer
//
// A derived chain adds its own stages at the four bracketed hooks.

#include <cstdint>
#include <set>
#include <vector>

#include "engine/analysis/sentence_tokens_database.h"
#include "engine/pipeline/producer.h"
#include "engine/pipeline/terminal_consumer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/word_correspondence.h"
#include "engine/server/translation_settings.h"
#include "engine/translator/translation_options.h"

namespace mv {

class CommonEnglishWords;
class DigitConverter;
class EnglishSentenceEnder;
class EtoJTranslator;
class LexTokenizer;
class MeasureUnitSplitter;
struct ArchiveMatchOptions;
class SentenceRetriever;

using MarkedTokenSet = std::set<std::uint32_t>;

// The archive matching the settings ask for; travels with the chain.
ArchiveMatchOptions ArchiveMatchOptionsOf(const TranslationSettings& settings);

// 1 user dictionaries, 2 numbers 100-997, 3 30002, 4 30003, 0 the rest.
int DictionaryKindOf(const Dictionary_EX& dictionary);
DictionaryStack OrderDictionariesForLookup(const std::vector<Dictionary_EX>& dictionaries);
// The analysis options the settings call for (the dictionary stack included).
TranslationOptions DeriveTranslationOptions(const TranslationSettings& settings);

class BasicTranslator {
public:
    // Neither the source nor the consumer is owned.
    BasicTranslator(Producer* source, TerminalConsumer* consumer, const TranslationSettings& settings);
    virtual ~BasicTranslator();
    BasicTranslator(const BasicTranslator&) = delete;
    BasicTranslator& operator=(const BasicTranslator&) = delete;

    virtual void Prepare() {}
    virtual void ApplyOptions();
    virtual void Connect();
    virtual Producer* InsertAfterSource(Producer* producer) { return producer; }
    virtual Producer* InsertBeforeSentenceEnder(Producer* producer) { return producer; }
    virtual Producer* InsertBeforeTranslator(Producer* producer) { return producer; }
    virtual Producer* InsertBeforeConsumer(Producer* producer) { return producer; }

    // A stage given is not owned; null installs a default one, owned.
    void SetLexTokenizer(LexTokenizer* stage);
    void SetSentenceEnder(EnglishSentenceEnder* stage);
    void SetSentenceRetriever(SentenceRetriever* stage);
    void SetTranslator(EtoJTranslator* stage);
    void SetDigitConverter(DigitConverter* stage);
    void SetMeasureUnitSplitter(MeasureUnitSplitter* stage);
    // The common English words the sentence-end rules fall back on when no
    // dictionary carries that list; the analysis's list unless replaced.
    // Not owned.
    void SetCommonWords(const CommonEnglishWords* words);

    // Lets go of a sentence the client has received: its tokens and their
    // texts, and what the chain's tables keep about it, so that a run's
    // memory stays bounded however long the document is and token serials
    // are used again. Called by the sink consumer of the client chains.
    virtual void ReleaseSentence(const std::vector<Token>& written);

    // Connects when needed, prepares, pumps to the end of the input.
    bool Run();
    // ApplyOptions, then Run.
    bool Translate();

    const TranslationSettings& Settings() const { return settings_; }
    const TranslationOptions& Options() const { return options_; }
    LexTokenizer* Lexer() const { return lexTokenizer_.stage; }
    EtoJTranslator* Translator() const { return translator_.stage; }
    DigitConverter* Digits() const { return digitConverter_.stage; }
    EnglishSentenceEnder* SentenceEnder() const { return sentenceEnder_.stage; }
    TokenIdGenerator& Generator() { return generator_; }
    TokenTextStore& TextStore() { return store_; }
    SentenceTokensDatabase& Sentences() { return sentences_; }
    CorrespondenceMap& Correspondences() { return correspondences_; }
    TMAMatchMap& Matches() { return matches_; }

protected:
    void SetSourceProducer(Producer* source) { source_ = source; }
    void SetConsumer(TerminalConsumer* consumer) { consumer_ = consumer; }
    // For a chain whose own stages still refer to tokens after their
    // sentence was written: nothing is released then.
    void KeepFinishedTokens() { releaseFinishedTokens_ = false; }
    bool ReleasesFinishedTokens() const { return releaseFinishedTokens_; }
    // A derived chain forgets what its own tables keep about the tokens of a
    // released sentence (closed by the token with the given serial).
    virtual void ForgetTokens(const std::vector<Token>& /*tokens*/, std::uint32_t /*sentenceSerial*/) {}
    // Adds tokens of earlier sentences that nothing refers to any more now
    // that this one is written.
    virtual void AddFinishedTokens(Token /*closing*/, std::vector<Token>& /*tokens*/) {}
    // Whether a stage may still refer to a token of a written sentence.
    // Markup tokens may still be held as the state of open elements.
    virtual bool StillHeld(Token token) { return TokenTypeOf(token) >= tokentype::MarkupStartTag; }
    // The token is about to be let go of: a derived chain forgets it and may
    // add the tokens that only it referred to.
    virtual void ForgetReleased(Token /*token*/, std::vector<Token>& /*tokens*/) {}

private:
    template <class Stage>
    struct Slot {
        Stage* stage = nullptr;
        bool owned = false;
        void Replace(Stage* replacement, bool own) {
            if (owned) delete stage;
            stage = replacement;
            owned = own;
        }
    };

    TranslationSettings settings_;
    bool connected_ = false;
    Producer* source_;
    Slot<LexTokenizer> lexTokenizer_;
    Slot<EnglishSentenceEnder> sentenceEnder_;
    Slot<SentenceRetriever> sentenceRetriever_;
    Slot<EtoJTranslator> translator_;
    Slot<DigitConverter> digitConverter_;
    Slot<MeasureUnitSplitter> measureUnitSplitter_;
    TerminalConsumer* consumer_;
    const CommonEnglishWords* commonWords_;
    bool releaseFinishedTokens_ = true;
    TokenIdGenerator generator_;
    TokenTextStore store_;
    SentenceTokensDatabase sentences_;
    MarkedTokenSet markedTokens_;
    CorrespondenceMap correspondences_;
    TranslationOptions options_;
    TMAMatchMap matches_;
};

}  // namespace mv
