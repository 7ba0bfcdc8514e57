#pragma once
// What the band and the command objects meet of Chromium: the band's site
// (its window is the host's message target for the bar page, its services
// the top-level browser and the bar core), the top-level browser as the
// page reports it (the Chromium window's number, ShowBrowserBar), and the
// window of the page a context-menu entry was clicked on, whose document
// leads to that browser.

#include <functional>

#include "interfaces/browserbar.h"
#include "platform/com/com_object.h"
#include "platform/hosts/browser/browser_interfaces.h"

namespace mv::browserbar::host {

// The top-level browser: ShowBrowserBar hands the bar's CLSID to the host.
class BrowserAdapter final : public ComObject<IWebBrowser2> {
public:
    using ShowBar = std::function<void(const CLSID& bar, bool show)>;
    BrowserAdapter(long window, ShowBar showBar) : window_(window), showBar_(std::move(showBar)) {}

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT get_HWND(LONG* window) override;
    // The page's own document is always loaded when it reports.
    HRESULT get_ReadyState(LONG* state) override;
    HRESULT get_Document(IDispatch** document) override;
    // A CLSID text that is not one is refused.
    HRESULT ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size) override;

private:
    long window_;
    ShowBar showBar_;
};

// The band's site: IOleWindow (the message target) and IServiceProvider
// (SID_SWebBrowserApp: the browser; the band's CLSID with
// IID_IPiloTranslationBar: the bar core).
class BandSite final : public ComObject<IOleWindow, IServiceProvider> {
public:
    BandSite(ComPtr<BrowserAdapter> browser, const CLSID& band, ComPtr<IPiloTranslationBar> bar)
        : browser_(std::move(browser)), band_(band), bar_(std::move(bar)) {}

    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override;

private:
    ComPtr<BrowserAdapter> browser_;
    const CLSID& band_;
    ComPtr<IPiloTranslationBar> bar_;
};

// The window of the page a context-menu entry was clicked on.
ComPtr<IDispatch> PageWindowOf(ComPtr<BrowserAdapter> browser);

}  // namespace mv::browserbar::host
