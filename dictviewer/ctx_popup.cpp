/*
 * Passes the applet calls of COM clients on to the process's application object; when there is
 * none, the calls still succeed and do nothing.
 */
#include "dictviewer/ctx_popup.h"

#include "dictviewer/tzpopup2_app.h"
#include "platform/atl/server/class_factory.h"

namespace mv::dictviewer {

namespace {
using Table = atl::DispatchImpl<ITenzoDictViewer>;
}

CTXPopup::CTXPopup() {
    if (auto* app = CTZPopup2App::Instance()) app->LockApp();
}

CTXPopup::~CTXPopup() {
    if (auto* app = CTZPopup2App::Instance()) app->UnlockApp();
}

HRESULT CTXPopup::QueryInterface(REFIID riid, void** out) {
    return QueryInterfaceTable<Table, Via<IDispatch, Table>, Via<ITenzoAppletInterface, Table>, ISupportErrorInfo>(
        this, riid, out);
}

HRESULT CTXPopup::Command(LONG /*lCommand*/, BSTR bstrCommand, BSTR bstrEnginePair) {
    auto* app = CTZPopup2App::Instance();
    return app ? app->Command(bstrCommand, bstrEnginePair) : S_OK;
}

HRESULT CTXPopup::GetHwnd(LONG* hwnd) {
    if (!hwnd) return E_POINTER;
    // Without an application the handle is 0 and the result S_OK, so a caller has to test the
    // handle itself.
    auto* app = CTZPopup2App::Instance();
    *hwnd = app ? static_cast<LONG>(app->GetHwnd()) : 0;
    return S_OK;
}

HRESULT CTXPopup::Quit(LONG* lReturn) {
    // A null lReturn is refused before the application is asked, so such a call does not quit it.
    if (!lReturn) return E_POINTER;
    if (auto* app = CTZPopup2App::Instance()) app->Quit();
    *lReturn = 0;
    return S_OK;
}

HRESULT CTXPopup::InterfaceSupportsErrorInfo(REFIID riid) {
    // Only the two applet interfaces are vouched for; IDispatch, for one, gets S_FALSE.
    return riid == IID_ITenzoDictViewer || riid == IID_ITenzoAppletInterface ? S_OK : S_FALSE;
}

ComPtr<IClassFactory> MakeCTXPopupFactory() { return atl::ClassFactory<CTXPopup>::Create(); }

}  // namespace mv::dictviewer
