/*
 * Answers automation calls by passing them to the process's one main window or to the preference
 * file. The objects keep no state of their own beyond a server lock, so clients holding different
 * objects see and change the same window. Each call looks the window up again through g_process,
 * as it may not exist yet or may be gone; most setters then do nothing and still succeed.
 * WindowLifetime turns the window's counted references into a single lock on the server module.
 */
#include "quick/app/vider_avovo_application.h"

#include <QMetaObject>

#include "clientbase/qt/app_base.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "quick/prefs/vider_avovo_pref_file.h"
#include "quick/window/main_window.h"

namespace mv::quick {

namespace {

// Not owned: the application object sets it in its constructor and clears it in its destructor.
QuickProcess* g_process = nullptr;

// Null both when no process object is registered and when its window has not been made, so callers
// need one test only.
MainWindow* Window() { return g_process ? g_process->Window() : nullptr; }

// A null BSTR counts as the empty string, and the length comes from SysStringLen, so embedded NULs
// are kept.
std::u16string WideOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }
std::string AnsiOf(BSTR text) { return ToNarrow(WideOf(text), CP_ACP); }

// Detach passes ownership of the new string to the caller, who frees it with SysFreeString.
HRESULT PutText(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = Bstr(std::u16string_view(text)).Detach();
    return S_OK;
}

HRESULT PutLong(LONG value, LONG* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// A yes/no preference: get answers it, put stores it and lays the window out again.
HRESULT GetOption(const BoolOption& option, LONG* out) { return PutLong(ViderAvovoPrefFile().Read(option) ? 1 : 0, out); }
HRESULT PutOption(const BoolOption& option, bool value) {
    ViderAvovoPrefFile().Write(option, value);
    // The value is stored first and also without a window; only the new layout depends on one.
    if (MainWindow* window = Window()) window->ApplyWindowOptions();
    return S_OK;
}

// Members catch everything: nothing may leave through COM.
template <class Body>
HRESULT Guarded(Body body) {
    try {
        return body();
    } catch (HRESULT failure) {
        // A thrown success code must not look like a finished call: a thrown S_FALSE becomes
        // E_FAIL, while a thrown E_POINTER is passed on.
        return FAILED(failure) ? failure : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

// The start-up hold sets holding_ but leaves references_ at 0, so the first TakeReference can take
// the hold over instead of locking again.
WindowLifetime::WindowLifetime(bool heldAtStart) {
    if (heldAtStart && atl::ServerModule::Current()) {
        atl::ServerModule::Current()->Lock();
        holding_ = true;
    }
}

WindowLifetime::~WindowLifetime() {
    // Gives back a remaining hold whatever the count is, so the module's lock count stays
    // balanced.
    if (holding_ && atl::ServerModule::Current()) atl::ServerModule::Current()->Unlock();
}

// However many references there are, the module is locked once. After a held start, showing the
// window makes the count 1 without a new Lock, and resident mode makes it 2; hiding the window
// leaves 1 and the server stays up, and dropping that last one unlocks once.
void WindowLifetime::TakeReference() {
    if (references_++ == 0 && !holding_ && atl::ServerModule::Current()) {
        atl::ServerModule::Current()->Lock();
        holding_ = true;
    }
}

void WindowLifetime::DropReference() {
    // A drop with no reference taken is allowed and ends the start-up hold: 0 becomes -1, is set
    // back to 0, and the module is unlocked. Without the reset the next TakeReference would not
    // see 0 and would not lock.
    if (--references_ <= 0) {
        references_ = 0;
        if (holding_ && atl::ServerModule::Current()) {
            // Cleared before Unlock, which may start the end of the process, so the hold cannot be
            // released a second time.
            holding_ = false;
            atl::ServerModule::Current()->Unlock();
        }
    }
}

void SetQuickProcess(QuickProcess* process) { g_process = process; }
QuickProcess* CurrentQuickProcess() { return g_process; }

void ViderAvovoApplication::SetResident(bool resident, bool checkFirst, bool updateRunEntry) {
    // The namespace is needed because this member's name hides the free function.
    if (g_process) quick::SetResident(g_process->Lifetime(), resident, checkFirst, updateRunEntry);
}

HRESULT ViderAvovoApplication::InterfaceSupportsErrorInfo(REFIID riid) {
    for (const IID* iid : {&IID_IViderAvovoApplication2, &IID_IViderAvovoApplication, &IID_ITenzoAppletInterface}) {
        if (riid == *iid) return S_OK;
    }
    return S_FALSE;
}

HRESULT ViderAvovoApplication::GetEngineEtc(IDispatch** engine, IDispatch** prefs, IDispatch** tEngineSpec) {
    // All three pointers are tested before any is written, and the outputs are cleared first, so a
    // failing call never leaves stale pointers with the client.
    if (!engine || !prefs || !tEngineSpec) return E_POINTER;
    *engine = *prefs = *tEngineSpec = nullptr;
    MainWindow* window = Window();
    if (!window) return E_UNEXPECTED;
    // A failure to make the engine comes back as its result, with nothing returned.
    return Guarded([&] {
        // All three objects are collected in smart pointers before any is handed out. If a later
        // one throws, the earlier ones are released and the outputs stay null; after Detach the
        // references belong to the caller.
        ComPtr<IDispatch> made = window->CurrentEngine();
        ComPtr<IDispatch> preferences = window->CurrentPreferences();
        ComPtr<IDispatch> specification = window->CurrentSpecificationObject();
        *engine = made.Detach();
        *prefs = preferences.Detach();
        *tEngineSpec = specification.Detach();
        return S_OK;
    });
}

HRESULT ViderAvovoApplication::SetEngineEtc(IDispatch* engine, IDispatch* prefs, IDispatch* tEngineSpec) {
    MainWindow* window = Window();
    // Without a window there is nothing to set, which counts as success; GetEngineEtc reports
    // E_UNEXPECTED instead because it has nothing to return.
    if (!window) return S_OK;
    return Guarded([&] {
        window->SetEngineEtc(engine, prefs, tEngineSpec);
        return S_OK;
    });
}

HRESULT ViderAvovoApplication::Select() {
    if (MainWindow* window = Window()) window->SelectWindow();
    return S_OK;
}

HRESULT ViderAvovoApplication::get_WindowVisible(LONG* visible) {
    MainWindow* window = Window();
    // Flags are answered as 1 or 0, not as VARIANT_TRUE (-1); the setters accept any nonzero value
    // as yes.
    return PutLong(window && window->isVisible() ? 1 : 0, visible);
}

HRESULT ViderAvovoApplication::put_WindowVisible(LONG visible) {
    if (MainWindow* window = Window()) window->setVisible(visible != 0);
    return S_OK;
}

HRESULT ViderAvovoApplication::get_WindowTitle(BSTR* title) {
    MainWindow* window = Window();
    return PutText(window ? window->windowTitle().toStdU16String() : std::u16string(), title);
}

HRESULT ViderAvovoApplication::put_WindowTitle(BSTR title) {
    if (MainWindow* window = Window()) window->setWindowTitle(QString::fromStdString(AnsiOf(title)));
    return S_OK;
}

HRESULT ViderAvovoApplication::get_SourceText(BSTR* text) {
    MainWindow* window = Window();
    return PutText(window ? window->GetSourceText() : std::u16string(), text);
}

HRESULT ViderAvovoApplication::put_SourceText(BSTR text) {
    MainWindow* window = Window();
    if (!window) return S_OK;
    return Guarded([&] {
        window->SetSourceText(WideOf(text));
        return S_OK;
    });
}

HRESULT ViderAvovoApplication::get_TranslatedText(BSTR* text) {
    MainWindow* window = Window();
    return PutText(window ? window->GetTranslatedText() : std::u16string(), text);
}

HRESULT ViderAvovoApplication::get_ClipboardObserverMode(LONG* mode) { return GetOption(kSrcFromClipboard, mode); }
HRESULT ViderAvovoApplication::put_ClipboardObserverMode(LONG mode) {
    // Stored only: unlike PutOption this does not lay the window out again.
    ViderAvovoPrefFile().Write(kSrcFromClipboard, mode != 0);
    return S_OK;
}
HRESULT ViderAvovoApplication::get_StatusBarShown(LONG* shown) { return GetOption(kShowStatusBar, shown); }
HRESULT ViderAvovoApplication::put_StatusBarShown(LONG shown) { return PutOption(kShowStatusBar, shown != 0); }

HRESULT ViderAvovoApplication::get_ParentWindow(LONG* parent) {
    MainWindow* window = Window();
    // An unparented window, or none at all, is answered as 0.
    const QWidget* owner = window ? window->parentWidget() : nullptr;
    return PutLong(owner ? static_cast<LONG>(owner->winId()) : 0, parent);
}

HRESULT ViderAvovoApplication::put_ParentWindow(LONG /*parent*/) {
    // Windows of other processes cannot parent ours: the frame is made top-level.
    if (MainWindow* window = Window()) window->CreateFrame(nullptr);
    return S_OK;
}

HRESULT ViderAvovoApplication::get_ShowTranslationPaneOnly(LONG* only) {
    // The preference has the opposite sense: a shown source pane (1) answers 0 here, and the
    // setter stores true for 0.
    return PutLong(ViderAvovoPrefFile().Read(kShowSrcWindow) ? 0 : 1, only);
}
HRESULT ViderAvovoApplication::put_ShowTranslationPaneOnly(LONG only) { return PutOption(kShowSrcWindow, only == 0); }

HRESULT ViderAvovoApplication::get_AllowUserSrcInput(LONG* allow) {
    MainWindow* window = Window();
    // Without a window the answer is 1, as input counts as allowed until a window is set
    // read-only.
    return PutLong(window && window->SourceReadOnly() ? 0 : 1, allow);
}

HRESULT ViderAvovoApplication::put_AllowUserSrcInput(LONG allow) {
    if (MainWindow* window = Window()) {
        // The state lives in the window, not in the preference file, so the setting has no effect
        // before a window exists.
        window->SetSourceReadOnly(allow == 0);
        window->ApplyWindowOptions();
    }
    return S_OK;
}

HRESULT ViderAvovoApplication::get_ShowMenuBar(LONG* show) { return GetOption(kShowMenuBar, show); }
HRESULT ViderAvovoApplication::put_ShowMenuBar(LONG show) { return PutOption(kShowMenuBar, show != 0); }

HRESULT ViderAvovoApplication::get_ShowContextMenu(LONG* show) {
    MainWindow* window = Window();
    return PutLong(window && window->showContextMenu ? 1 : 0, show);
}

HRESULT ViderAvovoApplication::put_ShowContextMenu(LONG show) {
    if (MainWindow* window = Window()) {
        // Kept in the window only, like the read-only state, and applied at once.
        window->showContextMenu = show != 0;
        window->ApplyWindowOptions();
    }
    return S_OK;
}

HRESULT ViderAvovoApplication::get_ApplicationWindowFloats(LONG* floats) { return GetOption(kAppFloats, floats); }
HRESULT ViderAvovoApplication::put_ApplicationWindowFloats(LONG floats) { return PutOption(kAppFloats, floats != 0); }

HRESULT ViderAvovoApplication::get_ShowSysMenu(LONG* show) {
    MainWindow* window = Window();
    return PutLong(window && window->showSysMenu ? 1 : 0, show);
}

HRESULT ViderAvovoApplication::put_ShowSysMenu(LONG show) {
    if (MainWindow* window = Window()) window->showSysMenu = show != 0;
    return S_OK;
}

HRESULT ViderAvovoApplication::get_HelpFilePath(BSTR* path) {
    MainWindow* window = Window();
    return PutText(window ? ToWide(window->helpFilePath, CP_ACP) : std::u16string(), path);
}

HRESULT ViderAvovoApplication::put_HelpFilePath(BSTR path) {
    if (MainWindow* window = Window()) window->helpFilePath = AnsiOf(path);
    return S_OK;
}

HRESULT ViderAvovoApplication::get_WindowRectX(INT* x) {
    // The rectangle getters share one pattern: a null pointer is refused, and without a window the
    // answer is 0.
    if (!x) return E_POINTER;
    MainWindow* window = Window();
    *x = window ? window->WindowRect().left : 0;
    return S_OK;
}

HRESULT ViderAvovoApplication::get_WindowRectY(INT* y) {
    if (!y) return E_POINTER;
    MainWindow* window = Window();
    *y = window ? window->WindowRect().top : 0;
    return S_OK;
}

HRESULT ViderAvovoApplication::get_WindowRectWidth(INT* width) {
    if (!width) return E_POINTER;
    MainWindow* window = Window();
    *width = window ? window->WindowRect().Width() : 0;
    return S_OK;
}

HRESULT ViderAvovoApplication::get_WindowRectHeight(INT* height) {
    if (!height) return E_POINTER;
    MainWindow* window = Window();
    *height = window ? window->WindowRect().Height() : 0;
    return S_OK;
}

HRESULT ViderAvovoApplication::SetWindowRect(INT x, INT y, INT width, INT height) {
    // The window takes edges, not a size: x 100, y 50, width 300, height 200 becomes {100, 50,
    // 400, 250}.
    if (MainWindow* window = Window()) window->SetWindowRect({x, y, x + width, y + height});
    return S_OK;
}

HRESULT ViderAvovoApplication::show() { return put_WindowVisible(1); }
HRESULT ViderAvovoApplication::SetSourceText(BSTR srcText) { return put_SourceText(srcText); }
HRESULT ViderAvovoApplication::GetTranslatedText(BSTR* trgText) { return get_TranslatedText(trgText); }

// The one member that makes the window when it is missing, so it also works in a bare server. The
// numeric command is ignored, and S_OK is answered even if a step throws; the steps done before it
// stay in effect.
HRESULT ViderAvovoApplication::Command(LONG /*lCommand*/, BSTR bstrCommand, BSTR bstrEnginePair) {
    if (!g_process) return S_OK;
    try {
        MainWindow& window = g_process->EnsureWindow();
        const std::string pair = AnsiOf(bstrEnginePair);
        // The pair is chosen before the text is set and translated, so the translation uses it; an
        // empty or null pair keeps the current one.
        if (!pair.empty()) window.SelectLanguagePair(pair);
        window.SetSourceText(WideOf(bstrCommand));
        window.SelectWindow();
        window.TranslateNow();
    } catch (...) {
    }
    return S_OK;
}

HRESULT ViderAvovoApplication::GetHwnd(LONG* hwnd) {
    MainWindow* window = Window();
    // winId() would create the native window if there were none, so a query asks for the frame
    // first and answers 0 without it.
    return PutLong(window && window->FrameCreated() ? static_cast<LONG>(window->winId()) : 0, hwnd);
}

HRESULT ViderAvovoApplication::Quit(LONG* /*lReturn*/) {
    // Queued, so the client's call returns before the window closes. It takes the ordinary close
    // path, on which a resident window is only hidden; lReturn is not written.
    if (MainWindow* window = Window()) QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    return S_OK;
}

}  // namespace mv::quick
