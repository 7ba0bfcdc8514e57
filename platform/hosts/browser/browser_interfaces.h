#pragma once
// The browser's side of the bar: the interfaces an explorer-bar host hands
// its bands and command objects (site, window, docking, band information,
// commands, safety, services) and the slice of the browser's object model
// they call (the top-level browser, a page's window). Our Chromium host
// serves them from the page's reports.

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/win32/types.h"

// ---------------------------------------------------------------- site and window

struct IObjectWithSite : IUnknown {
    virtual HRESULT SetSite(IUnknown* site) = 0;
    virtual HRESULT GetSite(REFIID riid, void** site) = 0;
};
MV_INTERFACE_ID(IObjectWithSite, "FC4801A3-2BA9-11CF-A229-00AA003D7352")

struct IOleWindow : IUnknown {
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;
};
MV_INTERFACE_ID(IOleWindow, "00000114-0000-0000-C000-000000000046")

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct IDockingWindow : IOleWindow {
    virtual HRESULT ShowDW(BOOL show) = 0;
    virtual HRESULT CloseDW(DWORD reserved) = 0;
    virtual HRESULT ResizeBorderDW(const RECT* border, IUnknown* site, BOOL reserved) = 0;
};
MV_INTERFACE_ID(IDockingWindow, "012DD920-7B26-11D0-8CA9-00A0C92DBFE8")

struct POINTL {
    LONG x;
    LONG y;
};

// What GetBandInfo fills, chosen by dwMask.
inline constexpr DWORD DBIM_MINSIZE = 0x0001;
inline constexpr DWORD DBIM_MAXSIZE = 0x0002;
inline constexpr DWORD DBIM_INTEGRAL = 0x0004;
inline constexpr DWORD DBIM_ACTUAL = 0x0008;
inline constexpr DWORD DBIM_TITLE = 0x0010;
inline constexpr DWORD DBIM_MODEFLAGS = 0x0020;
inline constexpr DWORD DBIM_BKCOLOR = 0x0040;
inline constexpr DWORD DBIMF_VARIABLEHEIGHT = 0x0008;

struct DESKBANDINFO {
    DWORD dwMask;
    POINTL ptMinSize;
    POINTL ptMaxSize;
    POINTL ptIntegral;
    POINTL ptActual;
    WCHAR wszTitle[256];
    DWORD dwModeFlags;
    DWORD crBkgnd;
};

struct IDeskBand : IDockingWindow {
    virtual HRESULT GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) = 0;
};
MV_INTERFACE_ID(IDeskBand, "EB0FE172-1A3A-11D0-89B3-00A0C90A90AC")

struct IServiceProvider : IUnknown {
    virtual HRESULT QueryService(REFGUID service, REFIID riid, void** object) = 0;
};
MV_INTERFACE_ID(IServiceProvider, "6D5140C1-7436-11CE-8034-00AA006009FA")

// ---------------------------------------------------------------- commands and safety

struct OLECMD {
    ULONG cmdID;
    DWORD cmdf;
};

struct OLECMDTEXT {
    DWORD cmdtextf;
    ULONG cwActual;
    ULONG cwBuf;
    WCHAR rgwz[1];
};

inline constexpr DWORD OLECMDF_SUPPORTED = 1;
inline constexpr DWORD OLECMDF_ENABLED = 2;

struct IOleCommandTarget : IUnknown {
    virtual HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) = 0;
    virtual HRESULT Exec(const GUID* group, DWORD command, DWORD option, VARIANT* in, VARIANT* out) = 0;
};
MV_INTERFACE_ID(IOleCommandTarget, "B722BCCB-4E68-101B-A2BC-00AA00404770")

inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1;
inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 2;

struct IObjectSafety : IUnknown {
    virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) = 0;
};
MV_INTERFACE_ID(IObjectSafety, "CB5BDC81-93C1-11CF-8F20-00805F2CD064")

// ---------------------------------------------------------------- the browser's object model

// The top-level browser: what the bands and command objects ask of it.
struct IWebBrowser2 : IDispatch {
    // The browser window's number (the page-information server's key).
    virtual HRESULT get_HWND(LONG* window) = 0;
    // 0 uninitialised … 4 complete.
    virtual HRESULT get_ReadyState(LONG* state) = 0;
    virtual HRESULT get_Document(IDispatch** document) = 0;
    // clsid: a bar's CLSID in braces as text; show: VARIANT_TRUE or VARIANT_FALSE.
    virtual HRESULT ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size) = 0;
};
MV_INTERFACE_ID(IWebBrowser2, "D30C1661-CDAF-11D0-8A3E-00C04FC9E26E")

// A page's (or a frame's) window.
struct IHTMLWindow2 : IDispatch {
    virtual HRESULT get_document(IDispatch** document) = 0;
};
MV_INTERFACE_ID(IHTMLWindow2, "332C4427-26CB-11D0-B483-00C04FD90119")

// The service under which a site or a browser answers for the top-level browser.
inline constexpr GUID SID_SWebBrowserApp = mv::MakeGuid("0002DF05-0000-0000-C000-000000000046");
inline constexpr IID IID_IWebBrowserApp = SID_SWebBrowserApp;
// The service a document answers with the browser at the top of its frames.
inline constexpr GUID SID_STopLevelBrowser = mv::MakeGuid("4C96BE40-915C-11CF-99D3-00AA004AE837");
