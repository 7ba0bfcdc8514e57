/*
 * Passes the editor's COM calls on to the target, with each text narrowed to the ANSI code page
 * and the new ID widened again for the way back. Exceptions end here, so none crosses the COM
 * boundary.
 */
#include "examples/browser/document/browser_edit_callback.h"

#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {

// The length comes from the BSTR itself, so an embedded null does not cut the text short; a null
// BSTR gives an empty string.
std::string Narrow(BSTR text) {
    return text ? ToNarrow(std::u16string_view(text, SysStringLen(text)), CP_ACP) : std::string();
}

}  // namespace

HRESULT BrowserEditCallback::SaveData(LONG bOverWrite, BSTR bstrID, BSTR bstrDB, BSTR bstrMainCategory,
                                      BSTR bstrSubCategory, BSTR bstrTitleJ, BSTR bstrTitleE, BSTR bstrTextJ,
                                      BSTR bstrTextE, BSTR bstrMemo, BSTR* lpbstrNewID) {
    std::string newId;
    if (target_) {
        try {
            newId = target_->SaveData(bOverWrite != 0, Narrow(bstrID), Narrow(bstrDB), Narrow(bstrMainCategory),
                                      Narrow(bstrSubCategory), Narrow(bstrTitleJ), Narrow(bstrTitleE),
                                      Narrow(bstrTextJ), Narrow(bstrTextE), Narrow(bstrMemo));
        } catch (...) {
            // A save that throws reaches the editor as an empty ID, since the result code stays
            // S_OK.
            newId.clear();
        }
    }
    // Detach gives up ownership: the caller frees the string.
    if (lpbstrNewID) *lpbstrNewID = Bstr(ToWide(newId, CP_ACP)).Detach();
    return S_OK;
}

HRESULT BrowserEditCallback::CreateCategory(BSTR bstrDB, BSTR bstrMainCategory, BSTR bstrSubCategory) {
    if (target_) {
        try {
            target_->CreateCategory(Narrow(bstrDB), Narrow(bstrMainCategory), Narrow(bstrSubCategory));
        } catch (...) {
            // The editor learns nothing of the view's failures.
        }
    }
    return S_OK;
}

}  // namespace mv::examples
