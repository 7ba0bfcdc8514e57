#pragma once
// The bar's band object, one design with two constant sets: TranslationHBand
// (the horizontal bar, Chromium's bottom page) and TranslationVBand (the
// vertical bar, the side panel). The host that shows the bar creates it by
// its CLSID, hands it its site (SetSite), asks it how to size it
// (GetBandInfo), and shows, hides and closes it (ShowDW, CloseDW). The
// band's script-facing members are those of the bar the site serves: the
// site answers QueryService(the band's CLSID, IID_IPiloTranslationBar).

#include <string>

#include "browserbar/module/bar_module.h"
#include "interfaces/browserbar.h"
#include "interfaces/browserbar_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/com/stream.h"
#include "platform/hosts/browser/browser_interfaces.h"

namespace mv::browserbar::module {

// What differs between the two bars.
struct BandConstants {
    const CLSID* clsid;
    const IID* defaultInterface;
    const char16_t* settingsKey;  // under HKEY_CURRENT_USER, value "Zoom"
    int page;                     // the result page
    int layout;                   // set when the band's window is made
    POINTL minSize;
    POINTL maxSize;
    POINTL integral;
};

extern const BandConstants kHorizontalBand;
extern const BandConstants kVerticalBand;

inline constexpr char16_t kBandTitle[] = u"テンゾ英和！翻訳バー";

// The band design over its default dual interface (ITranslationHBand or ITranslationVBand).
template <class DefaultInterface>
class TranslationBand : public atl::DispatchImpl<DefaultInterface>,
                        public IObjectWithSite,
                        public IDeskBand,
                        public IPersistStream,
                        public ISupportErrorInfo {
public:
    explicit TranslationBand(const BandConstants& constants) : constants_(constants) {}

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** out) override;
    ULONG AddRef() override { return refs_.Increment(); }
    ULONG Release() override;

    // IPiloTranslationBar: the site's bar.
    HRESULT get_DisplayHTML(BSTR* pVal) override;
    HRESULT put_DisplayHTML(BSTR newVal) override;
    HRESULT get_SideBySide(LONG* pVal) override;
    HRESULT put_SideBySide(LONG newVal) override;
    HRESULT put_EnabledViewType(LONG newVal) override;
    HRESULT put_VisibleStop(LONG newVal) override;
    HRESULT ScriptStopTranslate() override;
    HRESULT ReTranslate(IDispatch* dispSrcElement) override;
    HRESULT OnClickContents(IDispatch* dispEvent) override;

    // IObjectWithSite
    HRESULT SetSite(IUnknown* site) override;
    HRESULT GetSite(REFIID riid, void** site) override;
    // IOleWindow, IDockingWindow, IDeskBand
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT ShowDW(BOOL show) override;
    HRESULT CloseDW(DWORD reserved) override;
    HRESULT ResizeBorderDW(const RECT*, IUnknown*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) override;
    // IPersist, IPersistStream: nothing is stored.
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream*) override { return S_OK; }
    HRESULT Save(IStream*, BOOL) override { return S_OK; }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override { return size ? E_NOTIMPL : E_POINTER; }
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // What the host may ask of the band beyond its interfaces.
    int Layout() const { return layout_; }
    bool Shown() const { return shown_; }

protected:
    virtual ~TranslationBand() = default;

private:
    IPiloTranslationBar* Bar() const { return bar_.Get(); }

    BarModuleLock lock_;
    RefCount refs_;
    const BandConstants& constants_;
    ComPtr<IUnknown> site_;
    ComPtr<IWebBrowser2> browser_;
    ComPtr<IPiloTranslationBar> bar_;
    HWND window_ = nullptr;
    DWORD bandId_ = 0;
    DWORD viewMode_ = 0;
    int layout_ = -1;
    bool shown_ = false;
};

class TranslationHBand final : public TranslationBand<ITranslationHBand> {
public:
    TranslationHBand() : TranslationBand(kHorizontalBand) {}
};

class TranslationVBand final : public TranslationBand<ITranslationVBand> {
public:
    TranslationVBand() : TranslationBand(kVerticalBand) {}
};

}  // namespace mv::browserbar::module
