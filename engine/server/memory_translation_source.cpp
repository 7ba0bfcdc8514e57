/*
 * Serves a string held in memory as a one-shot source.
 */
#include "engine/server/memory_translation_source.h"

#include <new>

#include "engine/server/com_entry_point.h"

namespace mv {

HRESULT MemoryTranslationSource::ReadCharacters(BSTR* data) {
    if (!data) return STG_E_INVALIDPOINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        *data = SysAllocStringLen(text_.data(), static_cast<UINT>(text_.size()));
        if (!*data) throw std::bad_alloc();
        // Emptied only after the allocation succeeded, so a failed read does not lose the text.
        text_.clear();
        return S_OK;
    });
}

}  // namespace mv
