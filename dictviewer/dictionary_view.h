#pragma once
// The view that hosts the dictionary control "TZDictTools.TransDictControl"
// and the road of one look-up: the frame's busy flag is set, the control is
// made when missing, given the engine of the frame's current pair (through
// "TZHelper.XlateHelper") and handed the text: a text the control asked for
// first, else the frame's source text. The control's LookupFinished clears
// the busy flag; so does a failure on the road, and a look-up that gets no
// LookupFinished within the time-out.

#include <chrono>
#include <functional>
#include <string>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "interfaces/dictcontrol.h"
#include "interfaces/dictcontrol_dispatch.h"
#include "interfaces/tzhelper.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::dictviewer {

class CMainFrame;
class CTZPopup2View;

// The view's callback for the control: RequestLookup keeps the text and
// posts the look-up, LookupFinished posts its end.
class DictControlCallback final : public atl::DispatchObject<atl::DispatchImpl<ITransDictCallback>> {
public:
    HRESULT RequestLookup(BSTR text) override;
    HRESULT Notify() override { return S_OK; }
    HRESULT LookupFinished() override;

    void SetWindow(CTZPopup2View* view) { view_ = view; }
    // The pending text, which is left empty.
    std::u16string TakeText();
    const std::u16string& PendingText() const { return pending_; }

private:
    std::u16string pending_;
    QPointer<CTZPopup2View> view_;
};

// The helper object of one set-up or one look-up.
class MyXlateHelper {
public:
    // Gives the control the engine of the frame's pair and the callback.
    bool SetUpControl(CMainFrame& frame, IDispatch* callback, ITransDictControl* control);
    // Takes the text (the callback's pending text, else the frame's source
    // text, which is then emptied), sets the control up and hands it the text.
    bool LookUp(CMainFrame& frame, DictControlCallback& callback, IDispatch* callbackDispatch,
                ITransDictControl* control);

private:
    ComPtr<ITZXlateHelper> helper_;
};

class CTZPopup2View : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kLookupTimeout{30};

    CTZPopup2View(CMainFrame& frame, bool createControlNow);
    ~CTZPopup2View() override;

    // Commands 32781, 32774 (the look-up) and 32799 (its end).
    void OnCommand(int command);
    void PostCommand(int command);

    bool EnsureDictionaryControl();
    ITransDictControl* Control() const { return control_.Get(); }
    DictControlCallback* Callback() const { return callback_; }
    QWidget* HostWindow() const { return host_; }

    // The clock of the time-out; tests step it and call CheckLookupTimeout.
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    void CheckLookupTimeout();

private:
    bool CreateDictionaryControl();
    void OnLookup();

    CMainFrame& frame_;
    QWidget* host_ = nullptr;
    ComPtr<ITransDictControl> control_;
    DictControlCallback* callback_ = nullptr;  // kept alive by callbackDispatch_
    ComPtr<IDispatch> callbackDispatch_;
    Clock clock_;
    std::chrono::steady_clock::time_point lookupStarted_{};
    bool timing_ = false;
    QTimer timeoutCheck_;
};

}  // namespace mv::dictviewer
