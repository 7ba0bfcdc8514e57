#pragma once
// The three objects through which an engine talks back to the touch
// window's engine client: the source it reads the text from, the sink that
// receives each translated sentence and the progress object told of the end.
// The engine calls them on its own threads; what reaches the frame is handed
// to the frame's thread. Each holds the link to its frame, which the frame
// empties when it goes, so that a late call does nothing.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::touch {

class TenzoFrame;

struct FrameLink {
    std::mutex mutex;
    TenzoFrame* frame = nullptr;  // null once the frame is gone
    std::atomic<bool> done{false};
};

class CTenzoSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit CTenzoSource(std::shared_ptr<FrameLink> link) : link_(std::move(link)) {}
    void SetText(std::u16string text);

    // The whole text at the first call, an empty text afterwards.
    HRESULT ReadCharacters(BSTR* data) override;

private:
    std::shared_ptr<FrameLink> link_;
    std::mutex mutex_;
    std::u16string text_;
};

class CTenzoSink final : public atl::DispatchObject<atl::DispatchImpl<IFancyTranslationSink>> {
public:
    explicit CTenzoSink(std::shared_ptr<FrameLink> link) : link_(std::move(link)) {}

    HRESULT WriteSentence(VARIANT sharedDictID, VARIANT sharedDictWordLen, VARIANT srcStart, VARIANT srcLength,
                          VARIANT srcPartOfSpeech, VARIANT srcWhichShared, VARIANT trgStart, VARIANT trgLength,
                          VARIANT trgPartOfSpeech, VARIANT trgWhichShared, int inputTextConsumed,
                          BSTR outputText) override;

private:
    std::shared_ptr<FrameLink> link_;
};

class CTenzoProgress final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    explicit CTenzoProgress(std::shared_ptr<FrameLink> link) : link_(std::move(link)) {}

    // -1: the engine never reports bytes processed.
    HRESULT get_NotificationFrequency(FLOAT* frequency) override;
    HRESULT NoteBytesProcessed(int) override { return S_OK; }
    HRESULT Done(LONG terminatedNormally) override;

private:
    std::shared_ptr<FrameLink> link_;
};

// The checks the sink makes of a sentence's ten word-entry arrays: each a
// one-dimensional array, the two shared-entry arrays of one byte size and
// the four arrays of each word group of one byte size. E_INVALIDARG else.
HRESULT CheckWordEntryArrays(const VARIANT* const arrays[10]);

}  // namespace mv::touch
