/*
 * Gives the band and the command objects the browser interfaces they ask for, with just enough
 * behind each to lead to one BrowserAdapter. From a clicked page the way goes from PageWindowOf's
 * window to its document, and from there through QueryService to the adapter. The band's way
 * starts at BandSite, whose QueryService leads to the same adapter or to the bar core.
 * ShowBrowserBar on the adapter closes the circle by handing the bar's CLSID to the host's
 * callback.
 */
#include "browserbar/host/band_site.h"

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv::browserbar::host {

namespace {

// A document whose top-level browser service is the browser.
class PageDocument final : public ComObject<IDispatch, IServiceProvider> {
public:
    explicit PageDocument(ComPtr<BrowserAdapter> browser) : browser_(std::move(browser)) {}
    HRESULT GetTypeInfoCount(UINT* count) override {
        // A count of zero agrees with the E_NOTIMPL of the other IDispatch methods: callers have
        // to use the interfaces, since nothing can be called by name.
        if (!count) return E_INVALIDARG;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The top-level browser answers as a service provider of its own.
        if (service == SID_STopLevelBrowser) return QueryInterface(riid, object);
        // This is the second step of the walk: a caller first asks for SID_STopLevelBrowser, gets
        // this same object back, and then asks it for SID_SWebBrowserApp.
        if (service == SID_SWebBrowserApp) return browser_->QueryInterface(riid, object);
        return E_NOINTERFACE;
    }

private:
    ComPtr<BrowserAdapter> browser_;
};

class PageWindow final : public ComObject<IHTMLWindow2> {
public:
    explicit PageWindow(ComPtr<BrowserAdapter> browser) : document_(MakeComObject<PageDocument>(std::move(browser))) {}
    HRESULT QueryInterface(REFIID riid, void** out) override {
        // The class lists IHTMLWindow2 alone, so its base IDispatch, the type PageWindowOf hands
        // out, is answered here.
        if (riid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, out);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_INVALIDARG;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // The same document is returned on each call, with a reference added that the caller must
    // release.
    HRESULT get_document(IDispatch** document) override {
        if (!document) return E_POINTER;
        *document = static_cast<IDispatch*>(document_.Get());
        (*document)->AddRef();
        return S_OK;
    }

private:
    ComPtr<PageDocument> document_;
};

}  // namespace

HRESULT BrowserAdapter::GetTypeInfoCount(UINT* count) {
    if (!count) return E_INVALIDARG;
    *count = 0;
    return S_OK;
}

HRESULT BrowserAdapter::get_HWND(LONG* window) {
    if (!window) return E_POINTER;
    *window = window_;
    return S_OK;
}

HRESULT BrowserAdapter::get_ReadyState(LONG* state) {
    if (!state) return E_POINTER;
    *state = 4;
    return S_OK;
}

HRESULT BrowserAdapter::get_Document(IDispatch** document) {
    if (!document) return E_POINTER;
    // The page's documents are reported with each message, never held.
    *document = nullptr;
    return E_NOTIMPL;
}

HRESULT BrowserAdapter::ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT*) {
    if (!clsid || clsid->vt != VT_BSTR) return E_INVALIDARG;
    const std::optional<GUID> bar = ParseGuid(BstrView(clsid->bstrVal));
    if (!bar) return E_INVALIDARG;
    // Only a VT_BOOL holding VARIANT_FALSE hides the bar; a missing argument or one of another
    // type means show.
    const bool shown = !show || show->vt != VT_BOOL || show->boolVal != VARIANT_FALSE;
    if (showBar_) showBar_(*bar, shown);
    // Success says that the text was a CLSID, not that a bar appeared: the callback may be empty
    // or may ignore that bar.
    return S_OK;
}

// The handle is this object's address, so it serves as a token and must not be given to window
// functions.
HRESULT BandSite::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    // The bar page's message target; the band only keeps and hands it back.
    *window = reinterpret_cast<HWND>(this);
    return S_OK;
}

HRESULT BandSite::QueryService(REFGUID service, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (service == SID_SWebBrowserApp) return browser_->QueryInterface(riid, object);
    // band_ is a reference, so the CLSID passed to the constructor has to outlive the site.
    // Without a bar core the request ends in E_NOINTERFACE.
    if (service == band_ && bar_) return bar_->QueryInterface(riid, object);
    return E_NOINTERFACE;
}

ComPtr<IDispatch> PageWindowOf(ComPtr<BrowserAdapter> browser) {
    auto window = MakeComObject<PageWindow>(std::move(browser));
    return ComPtr<IDispatch>(static_cast<IDispatch*>(window.Get()));
}

}  // namespace mv::browserbar::host
