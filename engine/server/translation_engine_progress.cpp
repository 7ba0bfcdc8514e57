/*
 * Keeps no count of the run's progress: the frequency is fixed at -1, and only Done has an effect,
 * signalling the event given at construction.
 */
#include "engine/server/translation_engine_progress.h"

namespace mv {

HRESULT TranslationEngineProgress::get_NotificationFrequency(FLOAT* frequency) {
    if (!frequency) return E_POINTER;
    *frequency = -1.0f;
    return S_OK;
}

HRESULT TranslationEngineProgress::NoteBytesProcessed(INT /*nCharacters*/) { return S_OK; }

HRESULT TranslationEngineProgress::Done(LONG /*terminatedNormally*/) {
    if (!doneEvent_) return E_INVALIDARG;
    SetEvent(doneEvent_);
    return S_OK;
}

}  // namespace mv
