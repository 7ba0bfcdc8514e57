/*
 * Asks an automation server for the candidate words at a text position, making the server on the
 * first valid request and turning each failure or exception into an empty list.
 */
#include "touch/language_component.h"

#include "interfaces/touch.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/com/variant.h"

namespace mv::touch {

std::vector<std::u16string> LanguageComponent::WordCandidates(int kind, const std::u16string& text, int position) {
    if (kind != 0 && kind != 1) return {};
    try {
        // A failed creation leaves component_ empty, so the next call tries again; once made, the
        // object is reused without another activation.
        if (!component_ &&
            FAILED(CreateInstanceByProgId(u"PiloFELanguage.FELanguage",
                                          CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_INPROC_SERVER,
                                          IID_IDispatch, component_.ReleaseAndGetVoidAddressOf())))
            return {};
        ComPtr<IPiloFELanguage> language;
        if (!component_ || FAILED(component_.As(&language)) || !language) return {};
        Bstr wide(std::u16string_view{text});
        Variant candidates;
        if (FAILED(language->GetWordCandidates(kind == 1 ? 1 : 0, wide.Get(), position, &candidates))) return {};
        return SafeArrayToStringVector(candidates);
    } catch (...) {
        return {};
    }
}

}  // namespace mv::touch
