#pragma once
// The tail of a translator chain: pulls tokens to the end of the input and
// hands each finished sentence to the client's sink, to
// IFancyTranslationSink::WriteSentence (texts with CR LF line breaks and the
// word-entry arrays) when the sink offers it, else to
// ITranslationSink::WriteCharacters (the translation alone, LF line breaks).
// After each sentence it tells the client's ISimpleTranslationProgress how
// many source characters were handed on, no more often than the progress
// object asks; a failing progress object is dropped, never fails the run.
//
// Failures are thrown: a failing sink call as its HRESULT, a sink with
// neither interface as E_NOINTERFACE (at the first sentence), a cancel as
// UserCanceledException.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/pipeline/client/dictionary_list.h"
#include "engine/pipeline/terminal_consumer.h"
#include "engine/pipeline/token.h"
#include "engine/pipeline/word_correspondence.h"
#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv {

class CompoundTokenDatabase;
class ProducerFromITranslationSource;

class TerminalConsumerFromITranslationSink : public TerminalConsumer {
public:
    // Builds the list that re-expresses dictionary numbers for the client,
    // once per fancy sentence (the decoded preferences' GetDictionaryList).
    using DictionaryListSource = std::function<DictionaryList()>;
    // The chain's option refresh, run before every pull.
    using OptionsRefresh = std::function<void()>;
    // Milliseconds since an arbitrary start, wrapping at 32 bits.
    using TickSource = std::function<DWORD()>;

    // sink and progress may be null; so may producer (no progress figure),
    // dictionaries (numbers stay the engine's) and applyOptions.
    TerminalConsumerFromITranslationSink(DictionaryListSource dictionaries, IUnknown* sink, Producer* source,
                                         TokenTextStore* store, const ProducerFromITranslationSource* producer,
                                         IUnknown* progress, OptionsRefresh applyOptions);
    ~TerminalConsumerFromITranslationSink() override;

    void SetReferenceDatabase(const CompoundTokenDatabase* database) { references_ = database; }
    void SetNoTranslateDatabase(const CompoundTokenDatabase* database) { noTranslate_ = database; }
    void SetCorrespondenceMap(const CorrespondenceMap* map) { correspondences_ = map; }
    void SetMatchMap(const TMAMatchMap* map) { matches_ = map; }
    void SetSentenceDatabase(const CompoundTokenDatabase* database) { sentences_ = database; }
    void SetTickSource(TickSource ticks) { ticks_ = std::move(ticks); }
    // Told each sentence once the client has it, so that the chain can let
    // go of its tokens.
    void SetSentenceWritten(std::function<void(const std::vector<Token>&)> written) {
        sentenceWritten_ = std::move(written);
    }

    // Consumes the whole input; false at its end.
    bool Pump() override;
    // Writes one sentence (ending with its closing token) and reports progress.
    void WriteSentence(const std::vector<Token>& sentence);
    // From any thread; Pump stops with UserCanceledException.
    void RequestCancel() { canceled_.store(true); }
    std::uint32_t CharactersProcessed() const { return charactersProcessed_; }
    // Notification interval in milliseconds (0: after every sentence).
    std::uint32_t NotificationInterval() const { return interval_; }
    bool HasProgress() const { return static_cast<bool>(progress_); }

private:
    // Token serial to the range of its text in a sentence text.
    using OffsetRecord = std::unordered_map<std::uint32_t, TextRange>;

    void PlainOutput(const std::vector<Token>& sentence);
    // Writes the held markup, if any, to the plain sink.
    void WriteHeldMarkup();
    void FancyOutput(const std::vector<Token>& sentence);
    void ReportProgress();
    void DropProgress();
    std::vector<Token> Expand(const std::vector<Token>& tokens) const;
    std::u16string SentenceText(const std::vector<Token>& tokens, OffsetRecord* offsets) const;
    std::u16string SourceText(Token closing, OffsetRecord& offsets) const;

    DictionaryListSource dictionaries_;
    std::uint32_t charactersProcessed_ = 0;
    ComPtr<ITranslationSink> plainSink_;
    // Sentences of markup alone wait to go out with the next sentence that
    // has words (or the end): a page of deeply nested elements would cost
    // one call of the sink per element, a round trip when the sink is in
    // another process.
    std::u16string heldMarkup_;
    ComPtr<IFancyTranslationSink> fancySink_;
    const CompoundTokenDatabase* references_ = nullptr;
    const CompoundTokenDatabase* noTranslate_ = nullptr;
    const ProducerFromITranslationSource* producer_;
    const CorrespondenceMap* correspondences_ = nullptr;
    const TMAMatchMap* matches_ = nullptr;
    const CompoundTokenDatabase* sentences_ = nullptr;
    ComPtr<IUnknown> progressObject_;
    ComPtr<ISimpleTranslationProgress> progress_;
    std::uint32_t interval_ = 0;
    DWORD lastNotification_ = 0;
    std::atomic<bool> canceled_{false};
    OptionsRefresh applyOptions_;
    TickSource ticks_;
    std::function<void(const std::vector<Token>&)> sentenceWritten_;
};

}  // namespace mv
