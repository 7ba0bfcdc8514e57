#pragma once
// The bar's command objects, one design with two bands to open:
// TranslationHToolButton opens the horizontal bar, TranslationVToolButton
// the vertical one. A toolbar hands one the browser site and runs Exec; a
// context-menu entry calls DoContextMenuCommand with the window of the page
// (or frame) it was opened on. Either way the object finds the top-level
// browser and asks it to show its band (ShowBrowserBar with the band's CLSID).

#include "browserbar/module/bar_module.h"
#include "interfaces/browserbar.h"
#include "interfaces/browserbar_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/hosts/browser/browser_interfaces.h"

namespace mv::browserbar::module {

class TranslationToolButton : public atl::DispatchImpl<ITenzoIEContextMenuCommand>,
                              public IObjectWithSite,
                              public IOleCommandTarget,
                              public IObjectSafety,
                              public ISupportErrorInfo {
public:
    explicit TranslationToolButton(const CLSID& band) : band_(band) {}

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** out) override;
    ULONG AddRef() override { return refs_.Increment(); }
    ULONG Release() override;

    // ITenzoIEContextMenuCommand
    HRESULT DoContextMenuCommand(IDispatch* curWindowObj) override;
    // IObjectWithSite
    HRESULT SetSite(IUnknown* site) override;
    HRESULT GetSite(REFIID riid, void** site) override;
    // IOleCommandTarget
    HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
    HRESULT Exec(const GUID* group, DWORD command, DWORD option, VARIANT* in, VARIANT* out) override;
    // IObjectSafety: safe for untrusted callers and data (3).
    HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

protected:
    virtual ~TranslationToolButton() = default;

private:
    // Finds the browser from the window when none is held, then shows the band.
    void ShowBandForWindow(IDispatch* window);
    // Asks the held browser to show the bar with that CLSID text; true on success.
    bool ShowBrowserBand(const std::u16string& clsid);
    bool Serves(REFIID riid);

    BarModuleLock lock_;
    RefCount refs_;
    const CLSID& band_;
    ComPtr<IUnknown> site_;
    ComPtr<IWebBrowser2> browser_;
    DWORD safety_ = 0;
};

class TranslationHToolButton final : public TranslationToolButton {
public:
    TranslationHToolButton() : TranslationToolButton(CLSID_TranslationHBand) {}
};

class TranslationVToolButton final : public TranslationToolButton {
public:
    TranslationVToolButton() : TranslationToolButton(CLSID_TranslationVBand) {}
};

}  // namespace mv::browserbar::module
