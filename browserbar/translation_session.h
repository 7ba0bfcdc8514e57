#pragma once
// TranslationSession: the bar's side of one translation run through the
// helper. It serves the source text to the engine, receives each translated
// sentence with its word-entry arrays, keeps one SentenceRecord per
// sentence, collects the result HTML and drives the page's progress line,
// stop button and layout box through the bar's IPiloTranslationBar.
//
// It lives on the bar's thread; the engine's callbacks reach it there one
// at a time through the apartment's message loop, so it has no lock. A bar
// that does not serve IPiloTranslationBar leaves every call without effect.
// No member lets a failure out: a failed request simply ends.

#include <string>
#include <thread>
#include <vector>

#include "browserbar/row_html.h"
#include "browserbar/sentence_record.h"
#include "interfaces/browserbar.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::browserbar {

class TranslationSession final
    : public ComObject<atl::DispatchImpl<ITranslationSource>, atl::DispatchImpl<IFancyTranslationSink>,
                       atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    // The index of a whole-text run; a re-translation inserts at its row.
    static constexpr long kWholeText = -1;
    // Characters served per ReadCharacters.
    static constexpr std::size_t kReadChunk = 1024;

    // The bar is not held: its owner calls Detach before it lets go of the
    // session or goes away, and late callbacks of a stopped run then do nothing.
    explicit TranslationSession(IUnknown* bar);
    void Detach() { bar_ = nullptr; }

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // ITranslationSource
    HRESULT ReadCharacters(BSTR* data) override;
    // IFancyTranslationSink
    HRESULT WriteSentence(VARIANT sharedWordEntryArray_DictID, VARIANT sharedWordEntryArray_DictWordLen,
                          VARIANT srcWordsArray_Start, VARIANT srcWordsArray_Length,
                          VARIANT srcWordsArray_PartOfSpeech, VARIANT srcWordsArray_WhichSharedWordEntry,
                          VARIANT trgWordsArray_Start, VARIANT trgWordsArray_Length,
                          VARIANT trgWordsArray_PartOfSpeech, VARIANT trgWordsArray_WhichSharedWordEntry,
                          INT inputTextConsumed, BSTR outputText) override;
    // ISimpleTranslationProgress
    HRESULT get_NotificationFrequency(FLOAT* frequency) override;
    HRESULT NoteBytesProcessed(INT nCharacters) override;
    HRESULT Done(LONG terminatedNormally) override;

    // Resets for a new run: a whole-text run (recordIndex kWholeText) clears
    // the result area and every record; a re-translation removes the record
    // at recordIndex, where the new sentences will be inserted.
    void Prepare(const std::u16string& enginePair, const std::u16string& sourceText, const std::u16string& sourceFont,
                 const std::u16string& targetFont, long sourceSize, long targetSize, int layout, long recordIndex);
    // Rebuilds the whole table from the records in the layout and shows it.
    void Redisplay(int layout);

    // A run is in progress while its HTML is being collected.
    bool Running() const { return !html_.empty(); }
    int Layout() const { return layout_; }
    const std::u16string& EnginePair() const { return enginePair_; }
    std::vector<SentenceRecord>& Records() { return records_; }
    const std::vector<SentenceRecord>& Records() const { return records_; }
    const CellFont& SourceFont() const { return sourceFont_; }
    const CellFont& TargetFont() const { return targetFont_; }
    // The alternatives' indexes of the word whose alternatives were listed last.
    std::vector<long>& AlternativeIndexes() { return alternativeIndexes_; }
    // Engine callbacks that arrived on another thread than the one that made
    // the session. The session has no lock, so anything but 0 means the
    // apartment let a call through that it should have queued.
    std::size_t CallsOffItsThread() const { return callsOffThread_; }

private:
    ~TranslationSession() override = default;

    bool WholeText() const { return recordIndex_ == kWholeText; }
    void NoteCaller() {
        if (std::this_thread::get_id() != home_) ++callsOffThread_;
    }
    void ShowProgress(long processed);
    // Guarded calls on the bar: a failure of one does not stop the next.
    void ClearResult();
    void AppendResult(const std::u16string& html);
    void EnableViewType(bool enabled);
    void ShowStop(bool visible);
    void ReceiveSentence(const VARIANT (&arrays)[kWordEntryArrayCount], std::size_t consumed,
                         std::u16string_view output);

    IPiloTranslationBar* bar_ = nullptr;
    std::u16string enginePair_;
    std::u16string text_;
    std::size_t readPosition_ = 0;
    std::size_t consumedPosition_ = 0;
    std::vector<SentenceRecord> records_;
    bool tableOpen_ = false;
    std::u16string html_;
    CellFont sourceFont_;
    CellFont targetFont_;
    int layout_ = kTranslationOnly;
    long recordIndex_ = kWholeText;
    std::vector<long> alternativeIndexes_;
    std::thread::id home_ = std::this_thread::get_id();
    std::size_t callsOffThread_ = 0;
};

}  // namespace mv::browserbar
