/*
 * Implements the band a host docks in its window, for a horizontal and a vertical bar that differ
 * in their BandConstants. SetSite comes first: it asks the site's services for the browser and for
 * the bar, then takes the site's window as the band's own. From then on the script-facing members
 * pass straight to that bar, while the host sizes the band through GetBandInfo and drives its
 * visibility through ShowDW and CloseDW. Bands keep a reference to their constants, not a copy.
 */
#include "browserbar/module/translation_band.h"

#include <algorithm>

namespace mv::browserbar::module {

// Values are positional, in the order of BandConstants: after the settings key come page, layout,
// minimum size, maximum size and integral step. A field inserted in the struct shifts them in both
// sets.
const BandConstants kHorizontalBand = {&CLSID_TranslationHBand, &IID_ITranslationHBand,
                                       u"Software\\Merovance\\TenzoIEAddin\\HBar", 203, 1,
                                       {0, 32}, {0, -1}, {-1, 1}};
const BandConstants kVerticalBand = {&CLSID_TranslationVBand, &IID_ITranslationVBand,
                                     u"Software\\Merovance\\TenzoIEAddin\\VBar", 204, 0,
                                     {32, 32}, {-1, -1}, {1, 1}};

template <class D>
HRESULT TranslationBand<D>::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* found = nullptr;
    // Each branch casts to one particular base because every interface base has its own vtable
    // pointer. IUnknown must keep giving the same pointer, since COM compares objects by it.
    if (riid == IID_IUnknown || riid == *constants_.defaultInterface || riid == IID_IPiloTranslationBar ||
        riid == IID_IDispatch) {
        found = static_cast<D*>(this);
    } else if (riid == IidOf<IObjectWithSite>()) {
        found = static_cast<IObjectWithSite*>(this);
    } else if (riid == IidOf<IOleWindow>() || riid == IidOf<IDockingWindow>() ||
               riid == IidOf<IDeskBand>()) {
        // IDeskBand derives from IDockingWindow and IOleWindow, so one pointer serves all three.
        found = static_cast<IDeskBand*>(this);
    } else if (riid == IidOf<IPersist>() || riid == IidOf<IPersistStream>()) {
        found = static_cast<IPersistStream*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
        found = static_cast<ISupportErrorInfo*>(this);
    }
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    *out = found;
    return S_OK;
}

template <class D>
ULONG TranslationBand<D>::Release() {
    // The count is kept in a local because refs_ is gone once the object deletes itself.
    const ULONG left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
}

// ---------------------------------------------------------------- the bar's members

template <class D>
HRESULT TranslationBand<D>::get_DisplayHTML(BSTR* pVal) {
    // Bar() is null until SetSite has found a bar, and again after the site is cleared; the
    // forwarding members here then answer E_UNEXPECTED.
    return Bar() ? Bar()->get_DisplayHTML(pVal) : E_UNEXPECTED;
}
template <class D>
HRESULT TranslationBand<D>::put_DisplayHTML(BSTR newVal) {
    return Bar() ? Bar()->put_DisplayHTML(newVal) : E_UNEXPECTED;
}
template <class D>
HRESULT TranslationBand<D>::get_SideBySide(LONG* pVal) {
    return Bar() ? Bar()->get_SideBySide(pVal) : E_UNEXPECTED;
}
template <class D>
HRESULT TranslationBand<D>::put_SideBySide(LONG newVal) {
    return Bar() ? Bar()->put_SideBySide(newVal) : E_UNEXPECTED;
}
template <class D>
HRESULT TranslationBand<D>::put_EnabledViewType(LONG newVal) {
    return Bar() ? Bar()->put_EnabledViewType(newVal) : E_UNEXPECTED;
}
template <class D>
HRESULT TranslationBand<D>::put_VisibleStop(LONG newVal) {
    return Bar() ? Bar()->put_VisibleStop(newVal) : E_UNEXPECTED;
}
template <class D>
HRESULT TranslationBand<D>::ScriptStopTranslate() {
    return Bar() ? Bar()->ScriptStopTranslate() : E_UNEXPECTED;
}
template <class D>
HRESULT TranslationBand<D>::ReTranslate(IDispatch* dispSrcElement) {
    return Bar() ? Bar()->ReTranslate(dispSrcElement) : E_UNEXPECTED;
}
template <class D>
HRESULT TranslationBand<D>::OnClickContents(IDispatch* dispEvent) {
    return Bar() ? Bar()->OnClickContents(dispEvent) : E_UNEXPECTED;
}

// ---------------------------------------------------------------- site and window

template <class D>
HRESULT TranslationBand<D>::SetSite(IUnknown* site) {
    site_ = site;
    // Both are dropped before the new site is asked, so a site that lacks a service cannot leave
    // the band talking to the previous site's bar. A null site stops here, with window_ and shown_
    // unchanged; CloseDW is what resets those.
    browser_.Reset();
    bar_.Reset();
    if (!site) return S_OK;
    ComPtr<IServiceProvider> services;
    if (SUCCEEDED(site->QueryInterface(IidOf<IServiceProvider>(), reinterpret_cast<void**>(services.ReleaseAndGetAddressOf()))) &&
        services) {
        // The results of both queries are ignored: a site without a browser or a bar is still
        // accepted.
        services->QueryService(SID_SWebBrowserApp, IidOf<IWebBrowser2>(),
                               reinterpret_cast<void**>(browser_.ReleaseAndGetAddressOf()));
        // The band's own CLSID doubles as the service id, which is how each orientation reaches
        // its own bar.
        services->QueryService(*constants_.clsid, IID_IPiloTranslationBar,
                               reinterpret_cast<void**>(bar_.ReleaseAndGetAddressOf()));
    }
    ComPtr<IOleWindow> parent;
    if (FAILED(site->QueryInterface(IidOf<IOleWindow>(), reinterpret_cast<void**>(parent.ReleaseAndGetAddressOf()))) ||
        !parent) {
        return E_FAIL;
    }
    // Layout() reports -1 until this point, then 1 for the horizontal band or 0 for the vertical
    // one, even if GetWindow fails below.
    layout_ = constants_.layout;
    // The band's window is the host's message target for this bar.
    HWND window = nullptr;
    if (FAILED(parent->GetWindow(&window)) || !window) return E_FAIL;
    window_ = window;
    return S_OK;
}

template <class D>
HRESULT TranslationBand<D>::GetSite(REFIID riid, void** site) {
    if (!site) return E_POINTER;
    *site = nullptr;
    if (!site_) return E_FAIL;
    return site_->QueryInterface(riid, site);
}

template <class D>
HRESULT TranslationBand<D>::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = window_;
    return S_OK;
}

template <class D>
HRESULT TranslationBand<D>::ShowDW(BOOL show) {
    // Without a window, before SetSite or after CloseDW, showing and hiding succeed and change
    // nothing.
    if (!window_) return S_OK;
    // Translation is stopped only on the change from shown to hidden, so a repeated hide does not
    // stop it again. The test needs the old shown_, hence its place before the assignment.
    if (!show && shown_ && Bar()) Bar()->ScriptStopTranslate();
    shown_ = show != FALSE;
    return S_OK;
}

template <class D>
HRESULT TranslationBand<D>::CloseDW(DWORD) {
    // Must precede clearing window_: ShowDW returns early without a window, which would leave the
    // translation running and shown_ true.
    ShowDW(FALSE);
    window_ = nullptr;
    return S_OK;
}

template <class D>
HRESULT TranslationBand<D>::GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) {
    if (!info) return E_POINTER;
    bandId_ = bandId;
    viewMode_ = viewMode;
    // dwMask says which fields the host wants; the others are left as they came.
    if (info->dwMask & DBIM_MINSIZE) info->ptMinSize = constants_.minSize;
    if (info->dwMask & DBIM_MAXSIZE) info->ptMaxSize = constants_.maxSize;
    if (info->dwMask & DBIM_INTEGRAL) info->ptIntegral = constants_.integral;
    if (info->dwMask & DBIM_ACTUAL) info->ptActual = {0, 0};
    if (info->dwMask & DBIM_TITLE) {
        const std::u16string_view title(kBandTitle);
        // One element is held back for the terminator. The title has 10 UTF-16 units, so it is
        // copied whole and the terminator lands at index 10; a longer title would be cut.
        const std::size_t length = std::min(title.size(), std::size(info->wszTitle) - 1);
        std::copy_n(title.begin(), length, info->wszTitle);
        info->wszTitle[length] = u'\0';
    }
    if (info->dwMask & DBIM_MODEFLAGS) info->dwModeFlags = DBIMF_VARIABLEHEIGHT;
    // Clearing this bit tells the host to use its default background colour.
    info->dwMask &= ~DBIM_BKCOLOR;
    return S_OK;
}

template <class D>
HRESULT TranslationBand<D>::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = *constants_.clsid;
    return S_OK;
}

template <class D>
HRESULT TranslationBand<D>::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == *constants_.defaultInterface ? S_OK : S_FALSE;
}

// The member templates are defined in this source, so each default interface needs an
// instantiation here or its band will not link.
template class TranslationBand<ITranslationHBand>;
template class TranslationBand<ITranslationVBand>;

}  // namespace mv::browserbar::module
