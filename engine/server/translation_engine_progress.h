#pragma once
// The progress object of Translate's run: asks for no progress notes and
// sets the event Translate waits on when the run is done.

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/win32/sync.h"

namespace mv {

class TranslationEngineProgress final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    // The event is the maker's; it closes it after the wait.
    explicit TranslationEngineProgress(HANDLE doneEvent) : doneEvent_(doneEvent) {}

    // -1: never call NoteBytesProcessed.
    HRESULT get_NotificationFrequency(FLOAT* frequency) override;
    HRESULT NoteBytesProcessed(INT nCharacters) override;
    // Sets the event whatever the flag says.
    HRESULT Done(LONG terminatedNormally) override;

private:
    HANDLE doneEvent_;
};

}  // namespace mv
