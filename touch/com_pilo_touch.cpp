/*
 * Turns COM calls on the touch applet into calls on the application object. That object may be
 * absent, and commands then succeed without effect. Texts cross the boundary as BSTRs that the
 * caller receives and frees.
 */
#include "touch/com_pilo_touch.h"

#include "examples/applet/version_strings.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "touch/touch_app.h"

namespace mv::touch {
namespace {

using Table = atl::DispatchImpl<IPiloTouch>;

// Passes the length explicitly, so the copy does not stop at an embedded null.
BSTR AnsiBstr(const std::string& text) {
    const std::u16string wide = ToWide(text, CP_ACP);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace

CPiloTouch::CPiloTouch() {
    // Balanced by UnlockApp in the destructor.
    if (auto* app = CPiloTouchApp::Instance()) app->LockApp();
}

CPiloTouch::~CPiloTouch() {
    if (auto* app = CPiloTouchApp::Instance()) app->UnlockApp();
}

HRESULT CPiloTouch::QueryInterface(REFIID riid, void** out) {
    return QueryInterfaceTable<Table, Via<IDispatch, Table>, Via<IAppletInterface, Table>,
                               Via<IAppletInterface2, Table>, ISupportErrorInfo>(this, riid, out);
}

HRESULT CPiloTouch::GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) {
    // All three pointers are checked before any is written, so a bad call leaves no BSTR behind.
    if (!bstrTitle || !bstrPath || !bstrVersion) return E_POINTER;
    const std::string path = applet::ProgramFilePath();
    std::string version, description;
    applet::ReadVersionStrings(path, version, description);
    *bstrTitle = AnsiBstr(description);
    *bstrPath = AnsiBstr(path);
    *bstrVersion = AnsiBstr(version);
    return S_OK;
}

HRESULT CPiloTouch::Command(LONG lCommand, BSTR bstrCommand) {
    CPiloTouchApp* app = CPiloTouchApp::Instance();
    if (!app) return S_OK;
    // Command 0 hands over a record, with a null BSTR taken as an empty one; 1 asks the
    // application to close. Other numbers are ignored and still return S_OK.
    if (lCommand == 0) {
        // The record is code page 932 text.
        app->TouchRequest(bstrCommand ? ToNarrow(BstrView(bstrCommand), CP_SJIS) : std::string());
    } else if (lCommand == 1) {
        app->RequestClose();
    }
    return S_OK;
}

HRESULT CPiloTouch::GetHwnd(LONG* hwnd) {
    if (!hwnd) return E_POINTER;
    const CPiloTouchApp* app = CPiloTouchApp::Instance();
    *hwnd = app ? app->WindowNumber() : 0;
    return S_OK;
}

HRESULT CPiloTouch::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_IPiloTouch ? S_OK : S_FALSE; }

ComPtr<IClassFactory> MakePiloTouchFactory() { return atl::ClassFactory<CPiloTouch>::Create(); }

}  // namespace mv::touch
