/*
 * Answers automation calls by passing them to the process's application object or to the free
 * folder and help functions. The application is locked on construction and unlocked on
 * destruction, so a client's object counts as a user of it for as long as the object lives. Where
 * no application object exists, the calls that need one do nothing and report a zero handle or
 * status.
 */
#include "addinsetup/com_pilo_addin_setup.h"

#include "addinsetup/addin_setup_app.h"
#include "addinsetup/addin_setup_services.h"
#include "examples/applet/version_strings.h"
#include "platform/atl/dispatch/dispatch_from_metadata.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/bstr.h"

namespace mv::addinsetup {

namespace {

using Table = atl::DispatchImpl<IPiloAddinSetup2>;
using applet::AnsiBstr;
using applet::AnsiText;

}  // namespace

CPiloAddinSetup::CPiloAddinSetup() {
    if (auto* app = CPiloAddinSetupApp::Instance()) app->LockApp();
}

CPiloAddinSetup::~CPiloAddinSetup() {
    if (auto* app = CPiloAddinSetupApp::Instance()) app->UnlockApp();
}

// The dual interfaces all lead to the one Table base and so share its vtable; ISupportErrorInfo is
// a separate base and is answered apart.
HRESULT CPiloAddinSetup::QueryInterface(REFIID riid, void** out) {
    return QueryInterfaceTable<Table, Via<IDispatch, Table>, Via<IPiloVersion, Table>, Via<IAppletInterface, Table>,
                               Via<IAppletInterface2, Table>, Via<IPiloAddinSetup, Table>, ISupportErrorInfo>(
        this, riid, out);
}

HRESULT CPiloAddinSetup::GetTypeInfo(UINT index, LCID /*lcid*/, ITypeInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return atl::CreateInterfaceTypeInfo(atl::InterfaceMetadata<IPiloAddinSetup>::info, info);
}

// GetIDsOfNames and Invoke must use the same description, since ids handed out here come back
// there; the object pointer passed there is cast to that same interface.
HRESULT CPiloAddinSetup::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID /*lcid*/, DISPID* ids) {
    return atl::IdsOfNamesFromMetadata(atl::InterfaceMetadata<IPiloAddinSetup>::info, riid, names, count, ids);
}

HRESULT CPiloAddinSetup::Invoke(DISPID member, REFIID riid, LCID /*lcid*/, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    return atl::InvokeFromMetadata(atl::InterfaceMetadata<IPiloAddinSetup>::info, static_cast<IPiloAddinSetup*>(this),
                                   member, riid, flags, params, result, exception, argumentError);
}

HRESULT CPiloAddinSetup::GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) {
    return applet::AnswerVersion(bstrTitle, bstrPath, bstrVersion);
}

HRESULT CPiloAddinSetup::Show() {
    if (auto* app = CPiloAddinSetupApp::Instance()) app->ShowMainWindow();
    return S_OK;
}

// Both command methods ignore their arguments and act as Show.
HRESULT CPiloAddinSetup::PanelCommand(LONG /*lCommand*/, BSTR /*bstrCommand*/) { return Show(); }

HRESULT CPiloAddinSetup::Command(LONG /*lCommand*/, BSTR /*bstrCommand*/) { return Show(); }

HRESULT CPiloAddinSetup::GetHwnd(LONG* hwnd) {
    if (!hwnd) return E_POINTER;
    auto* app = CPiloAddinSetupApp::Instance();
    *hwnd = app ? static_cast<LONG>(app->GetHwnd()) : 0;
    return S_OK;
}

HRESULT CPiloAddinSetup::AddAddinAll(LONG* lpStatus) {
    int result = 0;
    if (auto* app = CPiloAddinSetupApp::Instance()) {
        // A window someone opened no longer keeps the process: it closes when the client lets go.
        if (app->HasMainWindow()) app->UnlockApp();
        result = app->InstallAllAddins();
    }
    // The status pointer is optional, unlike the out parameters of the folder and window calls,
    // which give E_POINTER when null. S_OK does not tell whether the add-ins were installed; the
    // application's answer is in the status alone.
    if (lpStatus) *lpStatus = result;
    return S_OK;
}

HRESULT CPiloAddinSetup::RemovAddinAll(LONG* lpStatus) {
    int result = 0;
    if (auto* app = CPiloAddinSetupApp::Instance()) {
        if (app->HasMainWindow()) app->UnlockApp();
        result = app->RemoveAllAddins();
    }
    if (lpStatus) *lpStatus = result;
    return S_OK;
}

HRESULT CPiloAddinSetup::GetAddinFolder(BSTR* pFolder) {
    // The namespace prefix is needed in the call: a plain GetAddinFolder would name this method
    // and hide the free function. Without a registered folder the client gets an empty string and
    // still S_OK.
    if (!pFolder) return E_POINTER;
    *pFolder = AnsiBstr(addinsetup::GetAddinFolder());
    return S_OK;
}

HRESULT CPiloAddinSetup::GetLocalFolder(BSTR* pFolder) {
    if (!pFolder) return E_POINTER;
    *pFolder = AnsiBstr(addinsetup::GetLocalFolder());
    return S_OK;
}

HRESULT CPiloAddinSetup::ShowAddinHelp(BSTR bstrHelpFile) { return ShowAddinHelp2(0, bstrHelpFile); }

// The bool from the free function is dropped, so a refused or missing help file still returns
// S_OK. The handle goes through intptr_t because LONG can be narrower than a pointer.
HRESULT CPiloAddinSetup::ShowAddinHelp2(LONG hwndParent, BSTR bstrHelpFile) {
    addinsetup::ShowAddinHelp(reinterpret_cast<HWND>(static_cast<std::intptr_t>(hwndParent)), AnsiText(bstrHelpFile));
    return S_OK;
}

HRESULT CPiloAddinSetup::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IPiloAddinSetup ? S_OK : S_FALSE;
}

ComPtr<IClassFactory> MakeCPiloAddinSetupFactory() { return atl::ClassFactory<CPiloAddinSetup>::Create(); }

}  // namespace mv::addinsetup
