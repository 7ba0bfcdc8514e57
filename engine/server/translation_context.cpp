/*
 * Hands out a context's texts by index, each as a new string that the caller must free with
 * SysFreeString.
 */
#include "engine/server/translation_context.h"

namespace mv {

HRESULT TranslationContext::GetStringCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = static_cast<UINT>(strings_.size());
    return S_OK;
}

HRESULT TranslationContext::GetString(UINT idx, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (idx >= strings_.size()) return E_INVALIDARG;
    // Copied by length, so embedded null characters survive.
    const std::u16string& text = strings_[idx];
    *value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *value ? S_OK : E_OUTOFMEMORY;
}

}  // namespace mv
