#pragma once
// The schema object: publishes the browsing vocabulary. It holds no state;
// every answer comes from the fixed name tables.

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_ptr.h"

namespace mv {

class DictionaryBrowsingSchema final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowsingSchema>> {
public:
    // A new schema object as IDispatch.
    static ComPtr<IDispatch> Create();

    HRESULT get_SourceLanguage(BSTR* language) override;
    HRESULT get_TranslationLanguage(BSTR* language) override;
    HRESULT get_SourcePOSVector(VARIANT* posNames) override;
    HRESULT get_SourceInflectionNames(BSTR srcPosName, VARIANT* inflectionNames) override;
    HRESULT get_SourceInflectionNamePreferredShown(BSTR inflectionName, LONG* shown) override;
    HRESULT get_TranslationPOSVector(VARIANT* posNames) override;
    HRESULT get_TranslationInflectionNames(BSTR transPosName, VARIANT* inflectionNames) override;
    HRESULT get_TranslationInflectionNamePreferredShown(BSTR inflectionName, LONG* shown) override;
    HRESULT get_SemanticSlotNames(BSTR srcPosName, VARIANT* slotNames) override;
    HRESULT get_SemanticAtomNames(VARIANT* atomNames) override;
};

}  // namespace mv
