/*
 * Sends each text to the engine through one interface chosen at construction, and turns failed
 * calls into thrown HRESULTs.
 */
#include "webproxy/engine/engine_inline_translator.h"

#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"

namespace mv::webproxy {

// Stops at the first interface that answers, newest first, so at most one of the three pointers is
// set. With a null engine none is, and Translate throws its initial E_NOINTERFACE.
EngineInlineTranslator::EngineInlineTranslator(IUnknown* engine) : engine_(engine) {
    if (engine == nullptr) return;
    if (SUCCEEDED(engine->QueryInterface(IID_ITranslationEngine3, engine3_.ReleaseAndGetVoidAddressOf())) && engine3_)
        return;
    if (SUCCEEDED(engine->QueryInterface(IID_ITranslationEngine2, engine2_.ReleaseAndGetVoidAddressOf())) && engine2_)
        return;
    engine->QueryInterface(IID_ITranslationEngine, engine1_.ReleaseAndGetVoidAddressOf());
}

std::u16string EngineInlineTranslator::Translate(const std::u16string& text) {
    if (gone_) throw RPC_E_DISCONNECTED;
    const Bstr source(text);
    Bstr translated;
    HRESULT result = E_NOINTERFACE;
    if (engine3_) {
        result = engine3_->Translate(source.Get(), translated.ReleaseAndGetAddressOf());
    } else if (engine2_) {
        result = engine2_->Translate(source.Get(), translated.ReleaseAndGetAddressOf());
    } else if (engine1_) {
        result = engine1_->Translate(source.Get(), translated.ReleaseAndGetAddressOf());
    }
    if (FAILED(result)) {
        // The connection is tested only after a failed call. If the engine is still connected,
        // just this text fails and the next one is tried again.
        gone_ = engine_ && !CoIsHandlerConnected(engine_.Get());
        throw static_cast<HRESULT>(result);
    }
    return std::u16string(translated.View());
}

}  // namespace mv::webproxy
