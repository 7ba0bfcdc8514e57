#pragma once
// TenzoQuick's application object: what the start-up makes with the main
// window and what automation clients get from the class object. Every
// object works on the process's one main window; each keeps the server up
// while it lives. The window's own references (its visibility, resident
// mode) go to the process's WindowLifetime, which holds the server while
// the window is shown or resident, and from the start-up until it is first
// let go.

#include "interfaces/quick.h"
#include "interfaces/quick_dispatch.h"
#include "interfaces/suite_components_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"
#include "quick/app/resident_mode.h"

namespace mv::quick {

class MainWindow;

// {10010D1D-99D3-4369-A439-6E5730A36AB3}
inline constexpr CLSID CLSID_ViderAvovoApplication = {
    0x10010D1D, 0x99D3, 0x4369, {0xA4, 0x39, 0x6E, 0x57, 0x30, 0xA3, 0x6A, 0xB3}};

class WindowLifetime final : public AppReferences {
public:
    // heldAtStart: the server is held until the first reference is let go.
    explicit WindowLifetime(bool heldAtStart);
    ~WindowLifetime() override;

    void TakeReference() override;
    void DropReference() override;
    int References() const { return references_; }

private:
    int references_ = 0;
    bool holding_ = false;
};

// What application objects need of the process.
class QuickProcess {
public:
    virtual ~QuickProcess() = default;
    // The main window, null before one exists.
    virtual MainWindow* Window() = 0;
    // The main window, made (with its frame) when missing.
    virtual MainWindow& EnsureWindow() = 0;
    virtual WindowLifetime& Lifetime() = 0;
};

void SetQuickProcess(QuickProcess* process);
QuickProcess* CurrentQuickProcess();

class ViderAvovoApplication final
    : public atl::DispatchObject<atl::DispatchImpl<IViderAvovoApplication2>, atl::DispatchImpl<IViderAvovoApplication>,
                                 atl::DispatchImpl<ITenzoAppletInterface>, ISupportErrorInfo> {
public:
    ViderAvovoApplication() = default;

    // S_OK for the three dual interfaces, though no member sets error information.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // The resident switch, on the window's references.
    static void SetResident(bool resident, bool checkFirst, bool updateRunEntry);

    // IViderAvovoApplication2
    HRESULT GetEngineEtc(IDispatch** engine, IDispatch** prefs, IDispatch** tEngineSpec) override;
    HRESULT SetEngineEtc(IDispatch* engine, IDispatch* prefs, IDispatch* tEngineSpec) override;
    HRESULT Select() override;
    HRESULT get_WindowVisible(LONG* visible) override;
    HRESULT put_WindowVisible(LONG visible) override;
    HRESULT get_WindowTitle(BSTR* title) override;
    HRESULT put_WindowTitle(BSTR title) override;
    HRESULT get_SourceText(BSTR* text) override;
    HRESULT put_SourceText(BSTR text) override;
    HRESULT get_TranslatedText(BSTR* text) override;
    HRESULT get_ClipboardObserverMode(LONG* mode) override;
    HRESULT put_ClipboardObserverMode(LONG mode) override;
    HRESULT get_StatusBarShown(LONG* shown) override;
    HRESULT put_StatusBarShown(LONG shown) override;
    HRESULT get_ParentWindow(LONG* parent) override;
    HRESULT put_ParentWindow(LONG parent) override;
    HRESULT get_ShowTranslationPaneOnly(LONG* only) override;
    HRESULT put_ShowTranslationPaneOnly(LONG only) override;
    HRESULT get_AllowUserSrcInput(LONG* allow) override;
    HRESULT put_AllowUserSrcInput(LONG allow) override;
    HRESULT get_ShowMenuBar(LONG* show) override;
    HRESULT put_ShowMenuBar(LONG show) override;
    HRESULT get_ShowContextMenu(LONG* show) override;
    HRESULT put_ShowContextMenu(LONG show) override;
    HRESULT get_ApplicationWindowFloats(LONG* floats) override;
    HRESULT put_ApplicationWindowFloats(LONG floats) override;
    HRESULT get_ShowSysMenu(LONG* show) override;
    HRESULT put_ShowSysMenu(LONG show) override;
    HRESULT get_HelpFilePath(BSTR* path) override;
    HRESULT put_HelpFilePath(BSTR path) override;
    HRESULT get_WindowRectX(INT* x) override;
    HRESULT get_WindowRectY(INT* y) override;
    HRESULT get_WindowRectWidth(INT* width) override;
    HRESULT get_WindowRectHeight(INT* height) override;
    HRESULT SetWindowRect(INT x, INT y, INT width, INT height) override;

    // IViderAvovoApplication
    HRESULT show() override;
    HRESULT SetSourceText(BSTR srcText) override;
    HRESULT GetTranslatedText(BSTR* trgText) override;

    // ITenzoAppletInterface
    HRESULT Command(LONG lCommand, BSTR bstrCommand, BSTR bstrEnginePair) override;
    HRESULT GetHwnd(LONG* hwnd) override;
    HRESULT Quit(LONG* lReturn) override;

private:
    ~ViderAvovoApplication() override = default;
    atl::ServerLock lock_;
};

}  // namespace mv::quick
