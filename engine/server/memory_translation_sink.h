#pragma once
// The sink that collects the text of Translate's run.

#include <string>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv {

class MemoryTranslationSink final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>> {
public:
    // Appends the characters before the first NUL.
    HRESULT WriteCharacters(BSTR data) override;

    // Everything written so far; read once the run is over.
    const std::u16string& Text() const { return text_; }

private:
    std::u16string text_;
};

}  // namespace mv
