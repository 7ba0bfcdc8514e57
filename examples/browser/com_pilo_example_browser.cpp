/*
 * Answers the applet interfaces over COM by passing each request to the process's application
 * object. The object keeps no results itself: methods look up CPiloExampleBrowserApp::Instance()
 * on every call, and when there is none they do nothing or answer 0, still with S_OK. The variants
 * ending in Ex drop their extra dispatch argument and end in the plain methods.
 */
#include "examples/browser/com_pilo_example_browser.h"

#include "examples/applet/version_strings.h"
#include "examples/browser/example_browser_app.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/bstr.h"

namespace mv::examples {

namespace {

using Table = atl::DispatchImpl<IPiloExampleBrowser>;
using applet::AnsiText;

}  // namespace

// Takes one application lock per object; the destructor gives it back, so the two must stay
// paired.
ComPiloExampleBrowser::ComPiloExampleBrowser() {
    if (auto* app = CPiloExampleBrowserApp::Instance()) app->LockApp();
}

ComPiloExampleBrowser::~ComPiloExampleBrowser() {
    if (auto* app = CPiloExampleBrowserApp::Instance()) app->UnlockApp();
}

// The applet interfaces are all reached through the one Table base, so they share a single vtable;
// ISupportErrorInfo is a base of its own.
HRESULT ComPiloExampleBrowser::QueryInterface(REFIID riid, void** out) {
    return QueryInterfaceTable<Table, Via<IDispatch, Table>, Via<IPiloVersion, Table>, Via<IAppletInterface, Table>,
                               Via<IAppletInterface2, Table>, Via<IAppletInterface3, Table>,
                               Via<IAppletInterface4, Table>, ISupportErrorInfo>(this, riid, out);
}

HRESULT ComPiloExampleBrowser::GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) {
    return applet::AnswerVersion(bstrTitle, bstrPath, bstrVersion);
}

HRESULT ComPiloExampleBrowser::Show() {
    if (auto* app = CPiloExampleBrowserApp::Instance()) app->Show();
    return S_OK;
}

// Only the text counts; the number is ignored. A null BSTR reaches the application as an empty
// command.
HRESULT ComPiloExampleBrowser::PanelCommand(LONG /*lCommand*/, BSTR bstrCommand) {
    if (auto* app = CPiloExampleBrowserApp::Instance()) app->Command(AnsiText(bstrCommand));
    return S_OK;
}

// Does the same as PanelCommand, so the application cannot tell which of the two was called.
HRESULT ComPiloExampleBrowser::Command(LONG /*lCommand*/, BSTR bstrCommand) {
    if (auto* app = CPiloExampleBrowserApp::Instance()) app->Command(AnsiText(bstrCommand));
    return S_OK;
}

// A zero handle together with S_OK means there is no application object, so callers have to check
// the value too.
HRESULT ComPiloExampleBrowser::GetHwnd(LONG* hwnd) {
    if (!hwnd) return E_POINTER;
    auto* app = CPiloExampleBrowserApp::Instance();
    *hwnd = app ? static_cast<LONG>(app->GetHwnd()) : 0;
    return S_OK;
}

HRESULT ComPiloExampleBrowser::Inquire(LONG* bResult) {
    // The button is shown; callers read the answer, so it is always written.
    if (!bResult) return E_POINTER;
    *bResult = 1;
    return S_OK;
}

HRESULT ComPiloExampleBrowser::ShowEx(IDispatch* /*dispInterface*/) { return static_cast<IPiloExampleBrowser*>(this)->Show(); }

// Passes lCommand on although PanelCommand ignores it, so a later use of the number there would
// cover both methods.
HRESULT ComPiloExampleBrowser::PanelCommandEx(LONG lCommand, BSTR bstrCommand, IDispatch* /*dispInterface*/) {
    return static_cast<IPiloExampleBrowser*>(this)->PanelCommand(lCommand, bstrCommand);
}

HRESULT ComPiloExampleBrowser::CommandEx(LONG lCommand, BSTR bstrCommand, IDispatch* /*dispInterface*/) {
    return static_cast<IPiloExampleBrowser*>(this)->Command(lCommand, bstrCommand);
}

// The application's own answer goes into lReturn; the HRESULT reports only whether that pointer
// was given.
HRESULT ComPiloExampleBrowser::Quit(LONG* lReturn) {
    if (!lReturn) return E_POINTER;
    auto* app = CPiloExampleBrowserApp::Instance();
    *lReturn = app ? app->Quit() : 0;
    return S_OK;
}

// Only the dual interface itself is confirmed; the other applet interfaces get S_FALSE although
// they share its table.
HRESULT ComPiloExampleBrowser::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IPiloExampleBrowser ? S_OK : S_FALSE;
}

ComPtr<IClassFactory> MakeComPiloExampleBrowserFactory() { return atl::ClassFactory<ComPiloExampleBrowser>::Create(); }

}  // namespace mv::examples
