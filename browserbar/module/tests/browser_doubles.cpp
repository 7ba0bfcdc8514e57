/*
 * Stands in for a browser, its services and its pages so that command objects and bands can run
 * without a real host. The objects answer from public fields that a test fills first: service
 * tables map a GUID to an object, and a page window hands out its document. FrameWindowOf links
 * them into the chain a frame offers: window, document, SID_STopLevelBrowser, IID_IWebBrowserApp,
 * then the given browser, whose list of calls the test reads afterwards.
 */
#include "browserbar/module/tests/browser_doubles.h"

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv::browserbar::module::testing {

namespace {

// A document: IDispatch that also serves IServiceProvider.
class FakeDocument final : public ComObject<IDispatch, IServiceProvider> {
public:
    ComPtr<ServiceTable> services = MakeComObject<ServiceTable>();
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override {
        return services->QueryService(service, riid, object);
    }
};

}  // namespace

HRESULT FakeBrowser::get_HWND(LONG* window) {
    *window = 42;
    return S_OK;
}

HRESULT FakeBrowser::get_ReadyState(LONG* state) {
    *state = 4;
    return S_OK;
}

HRESULT FakeBrowser::get_Document(IDispatch** document) {
    *document = nullptr;
    return E_NOTIMPL;
}

HRESULT FakeBrowser::ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size) {
    // Checks the exact variant types, so a caller that passes the CLSID as anything but a BSTR, or
    // gives a size, gets an error and leaves no record.
    if (!clsid || clsid->vt != VT_BSTR || !show || show->vt != VT_BOOL || !size || size->vt != VT_EMPTY) {
        return E_INVALIDARG;
    }
    shown.push_back(std::u16string(BstrView(clsid->bstrVal)) + (show->boolVal == VARIANT_TRUE ? u":show" : u":hide"));
    return S_OK;
}

HRESULT ServiceTable::QueryService(REFGUID service, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const Entry& entry : entries) {
        // The first entry for a service decides: if its object lacks the interface, that failure
        // is returned and later entries are not tried.
        if (entry.service == service) return entry.object->QueryInterface(riid, object);
    }
    return E_NOINTERFACE;
}

HRESULT FakeSite::QueryInterface(REFIID riid, void** out) {
    // Hiding IOleWindow lets a test drive the path where a band's SetSite returns E_FAIL.
    if (riid == IidOf<IOleWindow>() && !withWindow_) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(riid, out);
}

// The site's own address serves as a handle that is non-null and differs between live sites.
HRESULT FakeSite::GetWindow(HWND* window) {
    *window = reinterpret_cast<HWND>(this);
    return S_OK;
}

HRESULT FakePageWindow::get_document(IDispatch** out) {
    *out = nullptr;
    if (!document) return E_FAIL;
    return document.CopyTo(out);
}

ComPtr<FakePageWindow> FrameWindowOf(FakeBrowser* top) {
    auto topServices = MakeComObject<ServiceTable>();
    topServices->entries.push_back({IID_IWebBrowserApp, ComPtr<IUnknown>(static_cast<IUnknown*>(top))});
    auto document = MakeComObject<FakeDocument>();
    document->services->entries.push_back(
        {SID_STopLevelBrowser, ComPtr<IUnknown>(static_cast<IUnknown*>(static_cast<IServiceProvider*>(topServices.Get())))});
    auto window = MakeComObject<FakePageWindow>();
    window->document = ComPtr<IDispatch>(static_cast<IDispatch*>(document.Get()));
    return window;
}

}  // namespace mv::browserbar::module::testing
