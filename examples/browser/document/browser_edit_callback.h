#pragma once
// The edit callback that the browser hands to the example editor: saved
// examples and new categories go on to the main view; every call answers
// S_OK, and without a target (before the view is there, after the end)
// nothing happens and a save answers an empty ID.

#include "examples/browser/document/example_tree_model.h"
#include "interfaces/exmeditor.h"
#include "interfaces/exmeditor_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::examples {

class BrowserEditCallback final : public atl::DispatchObject<atl::DispatchImpl<IPiloExampleEditorCallback>> {
public:
    void SetTarget(EditCallbackTarget* target) { target_ = target; }

    HRESULT SaveData(LONG bOverWrite, BSTR bstrID, BSTR bstrDB, BSTR bstrMainCategory, BSTR bstrSubCategory,
                     BSTR bstrTitleJ, BSTR bstrTitleE, BSTR bstrTextJ, BSTR bstrTextE, BSTR bstrMemo,
                     BSTR* lpbstrNewID) override;
    HRESULT CreateCategory(BSTR bstrDB, BSTR bstrMainCategory, BSTR bstrSubCategory) override;

private:
    EditCallbackTarget* target_ = nullptr;
};

}  // namespace mv::examples
