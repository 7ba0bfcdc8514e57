#pragma once
// The plain-text chain: the client's source, the standard stages, the
// part-of-speech retriever and the client's sink. Its owner may ask it
// from another thread to stop and how far it got.

#include <atomic>
#include <cstdint>
#include <set>

#include "engine/pipeline/client/ej_producer_from_translation_source.h"
#include "engine/pipeline/client/terminal_consumer_from_translation_sink.h"
#include "engine/pipeline/english/english_sentence_ender.h"
#include "engine/pipeline/pos_retriever.h"
#include "engine/translator/basic_translator.h"

namespace mv {

// What the chain takes from the run's decoded preferences.
struct PlainChainPreferences {
    bool handleEMailPrefixes = false;
    // Re-expresses dictionary numbers for the client; may be empty.
    TerminalConsumerFromITranslationSink::DictionaryListSource dictionaryList;
};

class MVEJBTranslator : public BasicTranslator {
public:
    // progress may be null.
    MVEJBTranslator(const PlainChainPreferences& preferences, IUnknown* source, IUnknown* sink, IUnknown* progress,
                    const TranslationSettings& settings);
    ~MVEJBTranslator() override;

    void Connect() override;
    Producer* InsertBeforeConsumer(Producer* producer) override;

    // From any thread.
    void RequestCancel();
    std::uint32_t BytesProcessed() const;

    bool PreSplit() const { return preSplit_; }
    const std::set<std::uint32_t>& UndefinedWords() const { return undefinedWords_; }

protected:
    EJProducerFromITranslationSource& SourceProducer() { return source_; }
    TerminalConsumerFromITranslationSink& SinkConsumer() { return sink_; }
    void ForgetTokens(const std::vector<Token>& tokens, std::uint32_t sentenceSerial) override;
    void ForgetReleased(Token token, std::vector<Token>& tokens) override;

private:
    EJProducerFromITranslationSource source_;
    POSRetriever posRetriever_;
    TerminalConsumerFromITranslationSink sink_;
    std::set<std::uint32_t> undefinedWords_;
    POSSettingTable posTable_;
    std::atomic<bool> canceled_{false};
    EnglishSentenceEnder sentenceEnder_;
    bool preSplit_ = false;
};

}  // namespace mv
