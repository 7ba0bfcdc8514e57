#pragma once
// The touch window's engine client: the frame window base that owns the two
// engine pairs (0 English to Japanese, 1 Japanese to English), starts a
// background translation with one of them, hands each translated sentence
// to OnSentence and the end to OnTranslationEnded, and finds the sentence
// ends of a text on a short-lived worker while its own thread goes on
// serving events.

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

#include "interfaces/ejprefs.h"
#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"
#include "touch/call_queue.h"
#include "touch/tenzo_callbacks.h"

namespace mv::touch {

// One engine pair, made on first use.
struct EngineEntry {
    ComPtr<ITranslationEngine3> engine;
    ComPtr<IAlternateWord> alternateWords;
    ComPtr<ISentenceEndFinder3> sentenceEndFinder;
    ComPtr<IPiloTransPrefDictionaries> preferenceComponent;
    std::u16string engineProgId;
    std::u16string preferencesProgId;
    ComPtr<ITranslationPreferences2> preferences;

    // True when the engine is ready; a failure has been shown as
    // "CTenzoFrame #0001", and what was made is kept for the next try.
    bool EnsureEngine();
    std::string PrepareText(const std::string& text) const { return text; }

private:
    void LoadPreferences();
};

class TenzoFrame : public QMainWindow {
public:
    explicit TenzoFrame(QWidget* parent = nullptr);
    ~TenzoFrame() override;

    // Starts translating a text of code page 932 with engine 0 or 1. Nothing
    // happens during a run or a sentence-end search. False when no run was
    // started because the engine could not be prepared; a failing start is
    // shown and thrown as its HRESULT.
    bool tqTranslateEx(int engineIndex, const std::string& text);
    // Stops the running translation; its end still arrives through Done.
    void mvStopTranslation();
    // The sentence ends of a text of code page 932 as byte offsets; empty
    // during a run, another search or on any failure.
    std::vector<unsigned> FindSentenceEnds(int engineIndex, const std::string& text);
    void ReleaseEngines();

    bool IsRunning() const { return running_; }
    bool IsSearchingEnds() const { return sentenceEndBusy_; }

    // Called by the sink, on this frame's thread, for every sentence.
    void RegisterSentence(int inputTextConsumed, const std::u16string& outputText);
    // The end of a run, on this frame's thread.
    void OnEndTranslation();

    // Where the engine's threads hand their calls to this frame's thread.
    CallQueue& Calls() { return *calls_; }

    CTenzoSource* SourceObject() const { return source_.Get(); }
    CTenzoSink* SinkObject() const { return sink_.Get(); }
    CTenzoProgress* ProgressObject() const { return progress_.Get(); }

protected:
    virtual void OnTranslationEnded() {}
    virtual void OnSentence(const std::u16string& source, const std::u16string& translation) {
        (void)source;
        (void)translation;
    }

private:
    void ReleaseRunInterfaces();

    std::vector<EngineEntry> entries_;
    int currentEngine_ = 0;
    std::shared_ptr<FrameLink> link_;
    CallQueue* calls_ = nullptr;  // a child of the frame
    ComPtr<CTenzoSource> source_;
    ComPtr<CTenzoSink> sink_;
    ComPtr<CTenzoProgress> progress_;
    ComPtr<ISimpleTranslationProgress> progressInterface_;
    ComPtr<ITranslationSource> sourceInterface_;
    ComPtr<IFancyTranslationSink> sinkInterface_;
    ComPtr<IBackgroundTranslation> backgroundTranslation_;
    bool running_ = false;
    std::u16string remaining_;
    bool sentenceEndBusy_ = false;
};

}  // namespace mv::touch
