#pragma once
// A translation context: the texts of the markup elements open at the end
// of a piece of an HTML or SGML document, handed to the next piece's
// translation as its start context. Fixed when made; only BuildContext
// makes one. Every live context holds the server's lock.

#include <string>
#include <vector>

#include "engine/server/engine_server_module.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv {

class TranslationContext final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationContext>,
                                 atl::DispatchImpl<IStringArrayTranslationContext>> {
public:
    explicit TranslationContext(std::vector<std::u16string> strings) : strings_(std::move(strings)) {}

    HRESULT GetStringCount(UINT* count) override;
    HRESULT GetString(UINT idx, BSTR* value) override;

private:
    EngineServerLock serverLock_;
    const std::vector<std::u16string> strings_;
};

}  // namespace mv
