#pragma once
// A browser and its pages as the bands and command objects meet them: a
// top-level browser recording ShowBrowserBar, a site serving it, and a
// frame's window whose document leads to the top-level browser.

#include <string>
#include <vector>

#include "interfaces/browserbar.h"
#include "platform/com/com_object.h"
#include "platform/hosts/browser/browser_interfaces.h"

namespace mv::browserbar::module::testing {

// Records each ShowBrowserBar as "<clsid text>:<show>".
class FakeBrowser final : public ComObject<IWebBrowser2> {
public:
    std::vector<std::u16string> shown;

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT get_HWND(LONG* window) override;
    HRESULT get_ReadyState(LONG* state) override;
    HRESULT get_Document(IDispatch** document) override;
    HRESULT ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size) override;
};

// Answers one service (any interface asked of it) with one object.
class ServiceTable final : public ComObject<IServiceProvider> {
public:
    struct Entry {
        GUID service;
        ComPtr<IUnknown> object;
    };
    std::vector<Entry> entries;
    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override;
};

// A host site: a window, and services (the browser, the band's bar).
class FakeSite final : public ComObject<IOleWindow, IServiceProvider> {
public:
    explicit FakeSite(bool withWindow = true) : withWindow_(withWindow) {}
    ComPtr<ServiceTable> services = MakeComObject<ServiceTable>();

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override {
        return services->QueryService(service, riid, object);
    }

private:
    bool withWindow_;
};

// A page's window; its document (when it has one) serves the top-level browser service.
class FakePageWindow final : public ComObject<IHTMLWindow2> {
public:
    ComPtr<IDispatch> document;
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT get_document(IDispatch** out) override;
};

// A frame's document that leads to the browser at the top of its frames.
ComPtr<FakePageWindow> FrameWindowOf(FakeBrowser* top);

}  // namespace mv::browserbar::module::testing
