/*
 * Hosts the dictionary control in a Qt widget and drives look-ups through it. Commands posted with
 * PostCommand reach the frame through the event loop; a look-up command handled here makes the
 * control if needed, gives it an engine and then the text. The control answers through
 * DictControlCallback, which only stores text and posts commands, so no look-up starts inside a
 * call from the control. A timer watches each started look-up until its end command arrives.
 */
#include "dictviewer/dictionary_view.h"

#include <atomic>

#include <QVBoxLayout>

#include "dictviewer/main_frame.h"
#include "interfaces/tzhelper_dispatch.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::dictviewer {

namespace {

constexpr char16_t kControlProgId[] = u"TZDictTools.TransDictControl";
constexpr char16_t kHelperProgId[] = u"TZHelper.XlateHelper";
constexpr DWORD kAnyContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// Throws the failed HRESULT itself, so callers can catch it by type and turn it into a plain
// false.
void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

}  // namespace

// ---------------------------------------------------------------- callback

HRESULT DictControlCallback::RequestLookup(BSTR text) {
    // Stored before the command is posted, because LookUp takes it only when the command is
    // handled.
    pending_ = std::u16string(BstrView(text));
    if (view_) view_->PostCommand(ID_LOOKUP);
    return S_OK;
}

HRESULT DictControlCallback::LookupFinished() {
    if (view_) view_->PostCommand(ID_LOOKUP_FINISHED);
    return S_OK;
}

// Emptying the text as it is taken makes it count for one look-up; the next one falls back to the
// frame's source text.
std::u16string DictControlCallback::TakeText() { return std::exchange(pending_, std::u16string()); }

// ---------------------------------------------------------------- helper

bool MyXlateHelper::SetUpControl(CMainFrame& frame, IDispatch* callback, ITransDictControl* control) {
    try {
        const std::u16string pair = ToWide(frame.GetEnginePair(), CP_ACP);
        // The helper is made once per MyXlateHelper and reused if the same object sets the control
        // up again.
        if (!helper_) {
            CLSID clsid{};
            Check(CLSIDFromProgID(kHelperProgId, &clsid));
            Check(CoCreateInstance(clsid, nullptr, kAnyContext, IID_ITZXlateHelper, helper_.ReleaseAndGetVoidAddressOf()));
            if (!helper_) throw HRESULT{E_OUTOFMEMORY};
        }
        Bstr pairText{std::u16string_view(pair)};
        Check(helper_->SetEnginePair(pairText.Get()));
        ComPtr<IDispatch> engine;
        Check(helper_->GetCurrentEngine(engine.ReleaseAndGetAddressOf()));
        Check(control->AttachEngine(engine.Get(), 0, callback, 0));
        return true;
    } catch (HRESULT) {
        return false;
    }
}

bool MyXlateHelper::LookUp(CMainFrame& frame, DictControlCallback& callback, IDispatch* callbackDispatch,
                           ITransDictControl* control) {
    std::u16string text = callback.TakeText();
    if (text.empty()) {
        text = frame.GetSourceText();
        frame.SetSourceText(std::u16string());
    }
    // The set-up runs before every text, so a pair changed in the frame takes effect at the next
    // look-up.
    if (!SetUpControl(frame, callbackDispatch, control)) return false;
    Bstr bstr{std::u16string_view(text)};
    return SUCCEEDED(control->LookupText(bstr.Get()));
}

// ---------------------------------------------------------------- view

CTZPopup2View::CTZPopup2View(CMainFrame& frame, bool createControlNow)
    : QWidget(&frame), frame_(frame), clock_([] { return std::chrono::steady_clock::now(); }) {
    setObjectName("CTZPopup2View");
    setAcceptDrops(false);  // dragged text is the frame's
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    timeoutCheck_.setInterval(1000);
    connect(&timeoutCheck_, &QTimer::timeout, this, [this] { CheckLookupTimeout(); });
    // Making the control already asks the frame for its engine pair, so the frame must be able to
    // answer while this constructor runs.
    if (createControlNow) EnsureDictionaryControl();
}

CTZPopup2View::~CTZPopup2View() {
    if (host_) {
        host_->setEnabled(false);
        host_->hide();
    }
    control_ = nullptr;
    delete host_;
    host_ = nullptr;
    // The control may still hold a reference to the callback, so its link to this view is cut
    // first. This has to come before callbackDispatch_ is released, since callback_ is a bare
    // pointer.
    if (callback_) callback_->SetWindow(nullptr);
    callbackDispatch_ = nullptr;
    callback_ = nullptr;
}

void CTZPopup2View::PostCommand(int command) {
    // Queued even on the same thread, so the caller returns before the command runs; with this
    // view as context, a command still waiting when the view is destroyed is dropped.
    QMetaObject::invokeMethod(this, [this, command] { frame_.OnCommand(command); }, Qt::QueuedConnection);
}

void CTZPopup2View::OnCommand(int command) {
    switch (command) {
        case ID_LOOKUP:
        case ID_LOOKUP_ALTERNATE:
            OnLookup();
            break;
        case ID_LOOKUP_FINISHED:
            timing_ = false;
            timeoutCheck_.stop();
            frame_.SetBusy(false);
            break;
        default:
            break;
    }
}

bool CTZPopup2View::EnsureDictionaryControl() {
    if (!CreateDictionaryControl()) return false;
    if (host_) {
        host_->setEnabled(true);
        host_->show();
    }
    return true;
}

bool CTZPopup2View::CreateDictionaryControl() {
    if (control_) return true;
    try {
        // The host window, in which the control builds its own; it is known
        // to the control by its name.
        if (!host_) {
            // CreateInHost takes the first widget in the process with the given name, so each host
            // needs its own: AtlAxWin_1, then AtlAxWin_2. A host left by a failed attempt is
            // reused with its name.
            static std::atomic<int> hosts{0};
            host_ = new QWidget(this);
            host_->setObjectName(QString("AtlAxWin_%1").arg(++hosts));
            layout()->addWidget(host_);
        }
        CLSID clsid{};
        Check(CLSIDFromProgID(kControlProgId, &clsid));
        ComPtr<IUnknown> unknown;
        Check(CoCreateInstance(clsid, nullptr, kAnyContext, IidOf<IUnknown>(), unknown.ReleaseAndGetVoidAddressOf()));
        if (!unknown) throw HRESULT{E_OUTOFMEMORY};
        // A control without the site interface is still accepted; it is just not asked to build a
        // window in the host.
        if (auto site = unknown.As<ITransDictControlSite>()) {
            const std::u16string name = host_->objectName().toStdU16String();
            Bstr hostName{std::u16string_view(name)};
            site->CreateInHost(hostName.Get());
        }
        ComPtr<ITransDictControl> control = unknown.As<ITransDictControl>();
        if (!control) throw HRESULT{E_OUTOFMEMORY};
        control_ = control;

        auto callback = MakeComObject<DictControlCallback>();
        callback_ = callback.Get();
        // This reference keeps the callback alive once the local pointer goes out of scope.
        callbackDispatch_ = static_cast<IDispatch*>(static_cast<atl::DispatchImpl<ITransDictCallback>*>(callback.Get()));
        callback_->SetWindow(this);

        MyXlateHelper helper;
        // The result is not checked: LookUp repeats the set-up, so a control without an engine can
        // still get one later.
        helper.SetUpControl(frame_, callbackDispatch_.Get(), control_.Get());
        return true;
    } catch (...) {
        return false;
    }
}

void CTZPopup2View::OnLookup() {
    frame_.ActivateMainWindow();
    frame_.SetBusy(true);
    try {
        EnsureDictionaryControl();
        if (!control_) {
            frame_.SetBusy(false);
            return;
        }
        MyXlateHelper helper;
        if (!helper.LookUp(frame_, *callback_, callbackDispatch_.Get(), control_.Get())) {
            frame_.SetBusy(false);
            return;
        }
        // LookupFinished only posts its command, so even a control that calls it during LookUp has
        // its end handled after the timing has begun.
        lookupStarted_ = clock_();
        timing_ = true;
        timeoutCheck_.start();
    } catch (...) {
        frame_.SetBusy(false);
    }
}

void CTZPopup2View::CheckLookupTimeout() {
    if (!timing_) return;
    // The timer ticks about once a second: a tick 29 s after the start does nothing, one at 30 s
    // or later ends the wait.
    if (clock_() - lookupStarted_ < kLookupTimeout) return;
    // The control never said it finished: the viewer is free again.
    timing_ = false;
    timeoutCheck_.stop();
    frame_.SetBusy(false);
}

}  // namespace mv::dictviewer
