#pragma once
// The objects the engine talks back to during one translation run: the
// combined source, sink and progress object, and the alerter that turns the
// engine's error reports into alerts. Both live as long as the engine holds
// them; the combined object loses its owner when the run is superseded, so
// that late writes and the late end change nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "clientbase/engine/translation_engine_suite_owner.h"
#include "engine/pipeline/client/dict_source_info.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::quick {

// What the window does with the calls of its running translation.
class TranslationCallbackOwner {
public:
    virtual ~TranslationCallbackOwner() = default;
    // inputTextConsumed 0xFFFFFFFF: all the rest of the source.
    virtual void AppendTranslatedSentence(std::vector<DictSourceInfo> entries, std::uint32_t inputTextConsumed,
                                          const std::u16string& outputText) = 0;
    virtual void RequestStop() = 0;
    // A write could not be taken: the user is told and no run starts until
    // the engine or its preferences change.
    virtual void TranslationWriteFailed() = 0;
};

// The longest piece of source handed over in one read.
inline constexpr std::size_t kSourceChunk = 64000;

class MyComboSourceSinkProgressGuy final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>, atl::DispatchImpl<ITranslationSink>,
                                 atl::DispatchImpl<IFancyTranslationSink>,
                                 atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    explicit MyComboSourceSinkProgressGuy(TranslationCallbackOwner* owner) : owner_(owner) {}

    void SetText(std::u16string text) {
        text_ = std::move(text);
        readPosition_ = 0;
    }
    // Detaches the object from its window.
    void SetOwner(TranslationCallbackOwner* owner) { owner_ = owner; }

    HRESULT ReadCharacters(BSTR* data) override;
    HRESULT WriteCharacters(BSTR data) override;
    HRESULT WriteSentence(VARIANT sharedDictID, VARIANT sharedDictWordLen, VARIANT srcStart, VARIANT srcLength,
                          VARIANT srcPartOfSpeech, VARIANT srcWhichShared, VARIANT trgStart, VARIANT trgLength,
                          VARIANT trgPartOfSpeech, VARIANT trgWhichShared, int inputTextConsumed,
                          BSTR outputText) override;
    HRESULT get_NotificationFrequency(FLOAT* frequency) override;
    HRESULT NoteBytesProcessed(int) override { return S_OK; }
    HRESULT Done(LONG terminatedNormally) override;

private:
    ~MyComboSourceSinkProgressGuy() override = default;

    TranslationCallbackOwner* owner_;
    std::u16string text_;
    std::size_t readPosition_ = 0;
};

// Error reports of the engine shown as alert 304, one alert a report, or
// collected by severity and shown later.
class SimpleErrorLoggingAlerter : public atl::DispatchObject<atl::DispatchImpl<ITranslationError>> {
public:
    SimpleErrorLoggingAlerter(client::AlertFunction alert, bool collecting)
        : alert_(std::move(alert)), collecting_(collecting) {}

    HRESULT LogError(LONG severityCode, LONG errorCode, VARIANT arg1, VARIANT arg2, VARIANT arg3, VARIANT arg4,
                     BSTR messageSummary) override;

    // Shows and empties the collected text of the highest severity among 4,
    // 3 and 2; that severity, or 0 when nothing was collected.
    int ReportHighestSeverity();

protected:
    ~SimpleErrorLoggingAlerter() override;
    virtual void ShowErrors(const std::string& text);
    virtual bool ShouldLog(LONG severity, LONG code) const;
    virtual std::string FormatError(LONG severity, LONG code, const VARIANT& arg1, const VARIANT& arg2,
                                    const VARIANT& arg3, const VARIANT& arg4, BSTR summary) const;

private:
    client::AlertFunction alert_;
    bool collecting_;
    std::string collected_[4];
};

// The window's alerter: everything but severities 1 and 2 (among them the
// notice that a terminated run was cancelled) is shown at once.
class ErrorLoggingAlerter final : public SimpleErrorLoggingAlerter {
public:
    explicit ErrorLoggingAlerter(client::AlertFunction alert) : SimpleErrorLoggingAlerter(std::move(alert), false) {}

protected:
    bool ShouldLog(LONG severity, LONG code) const override;
};

// The alert text of a write the window could not take, in the UI language.
std::string WriteFailureText();
// The alert when the engine's process ended while it translated.
std::string EngineEndedText();

}  // namespace mv::quick
