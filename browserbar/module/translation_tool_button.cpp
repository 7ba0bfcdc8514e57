/*
 * Opens a translation band in the browser when a toolbar button or a context-menu entry is used.
 * Both entry points meet in ShowBandForWindow, which uses the browser held in browser_ or searches
 * for one from the page's window, and then passes the band's CLSID as text to ShowBrowserBand.
 * SetSite fills browser_ for the toolbar case and empties it when the site goes. The remaining
 * methods answer the host's questions about command state, safety options and error info.
 */
#include "browserbar/module/translation_tool_button.h"

#include <string>

#include "platform/com/variant.h"

namespace mv::browserbar::module {

namespace {

constexpr DWORD kSafeOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

template <class T>
void** Out(ComPtr<T>& pointer) {
    // The pointer gives up what it holds before its address is handed out, so an earlier object is
    // not leaked when the call writes a new one.
    return reinterpret_cast<void**>(pointer.ReleaseAndGetAddressOf());
}

}  // namespace

HRESULT TranslationToolButton::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* found = nullptr;
    // These three share one pointer, which keeps the object's COM identity stable.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ITenzoIEContextMenuCommand) {
        found = static_cast<ITenzoIEContextMenuCommand*>(this);
    } else if (riid == IidOf<IObjectWithSite>()) {
        found = static_cast<IObjectWithSite*>(this);
    } else if (riid == IidOf<IOleCommandTarget>()) {
        found = static_cast<IOleCommandTarget*>(this);
    } else if (riid == IidOf<IObjectSafety>()) {
        found = static_cast<IObjectSafety*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
        found = static_cast<ISupportErrorInfo*>(this);
    }
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    *out = found;
    return S_OK;
}

ULONG TranslationToolButton::Release() {
    const ULONG left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
}

HRESULT TranslationToolButton::DoContextMenuCommand(IDispatch* curWindowObj) {
    // The caller gets S_OK whether or not a browser was found or the band appeared.
    ShowBandForWindow(curWindowObj);
    return S_OK;
}

HRESULT TranslationToolButton::SetSite(IUnknown* site) {
    site_ = site;
    // Emptied first, so that a new site without a browser does not leave the old one in use. That
    // case still returns S_OK, and a later context-menu call can find the browser from its window.
    browser_.Reset();
    if (!site) return S_OK;
    ComPtr<IServiceProvider> services;
    if (SUCCEEDED(site->QueryInterface(IidOf<IServiceProvider>(), Out(services))) && services) {
        ComPtr<IWebBrowser2> browser;
        if (SUCCEEDED(services->QueryService(IID_IWebBrowserApp, IidOf<IWebBrowser2>(), Out(browser)))) {
            browser_ = browser;
        }
    }
    return S_OK;
}

HRESULT TranslationToolButton::GetSite(REFIID riid, void** site) {
    if (!site) return E_POINTER;
    *site = nullptr;
    if (!site_) return E_FAIL;
    return site_->QueryInterface(riid, site);
}

// The command group is not looked at. Entries after the first keep what the caller put there, and
// a zero count or a null array still gives S_OK.
HRESULT TranslationToolButton::QueryStatus(const GUID*, ULONG count, OLECMD* commands, OLECMDTEXT*) {
    // Only the first command is answered, and as enabled without "supported".
    if (count != 0 && commands) commands[0].cmdf = OLECMDF_ENABLED;
    return S_OK;
}

HRESULT TranslationToolButton::Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) {
    // With no window to search from, this works only if SetSite or an earlier context-menu command
    // has already filled browser_.
    ShowBandForWindow(nullptr);
    return S_OK;
}

bool TranslationToolButton::Serves(REFIID riid) {
    // A successful query takes a reference, which the local pointer releases on return.
    ComPtr<IUnknown> served;
    return SUCCEEDED(QueryInterface(riid, Out(served)));
}

HRESULT TranslationToolButton::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) {
    if (!supported || !enabled) return E_POINTER;
    if (!Serves(riid)) {
        *supported = 0;
        *enabled = 0;
        return E_NOINTERFACE;
    }
    *supported = kSafeOptions;
    *enabled = safety_;
    return S_OK;
}

HRESULT TranslationToolButton::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) {
    if (!Serves(riid)) return E_NOINTERFACE;
    // Bits outside the two known options are refused before safety_ changes.
    if (mask & ~kSafeOptions) return E_FAIL;
    // Only the bits in mask change. With safety_ 1, mask 2 and enabled 3, the result is (1 & ~2) |
    // (3 & 2) = 3. The one value is shared by all interfaces, whichever riid was named.
    safety_ = (safety_ & ~mask) | (enabled & mask);
    return S_OK;
}

HRESULT TranslationToolButton::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ITenzoIEContextMenuCommand || riid == IidOf<IOleCommandTarget>() ||
                   riid == IidOf<IObjectWithSite>()
               ? S_OK
               : S_FALSE;
}

void TranslationToolButton::ShowBandForWindow(IDispatch* window) {
    // A held browser wins over the window. One found below is held too, so later calls skip the
    // search until SetSite clears it.
    if (!browser_ && window) {
        // The top-level browser of the window's document, else the window's own.
        ComPtr<IHTMLWindow2> page;
        ComPtr<IDispatch> document;
        if (SUCCEEDED(window->QueryInterface(IidOf<IHTMLWindow2>(), Out(page))) && page &&
            SUCCEEDED(page->get_document(document.ReleaseAndGetAddressOf())) && document) {
            ComPtr<IServiceProvider> documentServices;
            // This test alone chooses the route: the window's own services are tried only when the
            // document offers no IServiceProvider, not when a lookup through it fails.
            if (SUCCEEDED(document->QueryInterface(IidOf<IServiceProvider>(), Out(documentServices))) &&
                documentServices) {
                ComPtr<IServiceProvider> top;
                // Two steps are needed: the document leads to the top-level service provider, and
                // that one to the browser. A frame thus opens the band in the outermost browser.
                if (SUCCEEDED(documentServices->QueryService(SID_STopLevelBrowser, IidOf<IServiceProvider>(), Out(top))) &&
                    top) {
                    ComPtr<IWebBrowser2> browser;
                    if (SUCCEEDED(top->QueryService(IID_IWebBrowserApp, IidOf<IWebBrowser2>(), Out(browser)))) {
                        browser_ = browser;
                    }
                }
            } else {
                ComPtr<IServiceProvider> windowServices;
                ComPtr<IWebBrowser2> browser;
                if (SUCCEEDED(window->QueryInterface(IidOf<IServiceProvider>(), Out(windowServices))) && windowServices &&
                    SUCCEEDED(windowServices->QueryService(IID_IWebBrowserApp, IidOf<IWebBrowser2>(), Out(browser)))) {
                    browser_ = browser;
                }
            }
        }
    }
    // Reached even when no browser was found; ShowBrowserBand then returns false.
    ShowBrowserBand(FormatGuidW(band_));
}

bool TranslationToolButton::ShowBrowserBand(const std::u16string& clsid) {
    if (clsid.empty()) return false;
    // The arguments are passed by address and so must outlive the call. The size stays an empty
    // variant, as no size is requested.
    Variant text(clsid);
    Variant show(true);
    Variant size;
    // An exception thrown by the browser call counts as a failure to show the band.
    try {
        return browser_ && SUCCEEDED(browser_->ShowBrowserBar(&text, &show, &size));
    } catch (...) {
        return false;
    }
}

}  // namespace mv::browserbar::module
