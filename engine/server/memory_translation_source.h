#pragma once
// The source that Translate hands to its run: the whole text on the first
// read, an empty string (the end of the input) on every later one.

#include <string>
#include <string_view>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv {

class MemoryTranslationSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit MemoryTranslationSource(std::u16string_view text) : text_(text) {}

    HRESULT ReadCharacters(BSTR* data) override;

private:
    std::u16string text_;  // what is not handed out yet
};

}  // namespace mv
