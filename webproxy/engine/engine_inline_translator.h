#pragma once
// The headers-and-anchors chain's translations from a real engine: one
// synchronous Translate per bracketed text, through the newest engine
// interface the object answers. Once the engine's process is gone, the
// rest of the page's texts fail at once and EngineGone() says so.

#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"
#include "webproxy/page/headers_and_anchors_filters.h"

namespace mv::webproxy {

class EngineInlineTranslator final : public page::InlineTranslator {
public:
    explicit EngineInlineTranslator(IUnknown* engine);

    // Throws E_NOINTERFACE for an object without an engine interface, and
    // the HRESULT of a failed call.
    std::u16string Translate(const std::u16string& text) override;
    bool EngineGone() const { return gone_; }

private:
    ComPtr<IUnknown> engine_;
    bool gone_ = false;
    ComPtr<ITranslationEngine3> engine3_;
    ComPtr<ITranslationEngine2> engine2_;
    ComPtr<ITranslationEngine> engine1_;
};

}  // namespace mv::webproxy
