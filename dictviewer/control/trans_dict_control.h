#pragma once
// The dictionary control "TZDictTools.TransDictControl": keeps the engine and
// the host's callback that AttachEngine hands it, looks up each text that
// LookupText hands it in that engine's dictionaries (asynchronously), shows
// the entries in its window and calls LookupFinished exactly once per
// accepted text: when its look-up ends, fails, or is replaced by a newer
// text. A double click on a word of the result, and a word typed into the
// control's field followed by Enter, call RequestLookup with it.
// The object lives on its host's main (Qt) thread; results come back there
// through the Qt event loop, and every call of the callback is made there.

#include <memory>
#include <string>

#include <QLineEdit>
#include <QPointer>

#include "dictviewer/control/dict_result_view.h"
#include "dictviewer/control/dictionary_lookup.h"
#include "interfaces/dictcontrol.h"
#include "interfaces/dictcontrol_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"

namespace mv::dictviewer {

class TransDictControl final : public ComObject<atl::DispatchImpl<ITransDictControl>, ITransDictControlSite> {
public:
    TransDictControl();
    ~TransDictControl() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // ITransDictControl
    HRESULT LookupText(BSTR text) override;
    HRESULT AttachEngine(IDispatch* engine, LONG reserved1, IDispatch* callback, LONG reserved2) override;
    // ITransDictControlSite
    HRESULT CreateInHost(BSTR hostName) override;

    DictResultView* View() const { return view_; }
    QLineEdit* Input() const { return input_; }
    bool LookupRunning() const { return running_; }

private:
    struct Mailbox;
    void Finish(unsigned generation, DictLookupOutcome outcome);
    void NotifyFinished();
    void RequestLookup(const std::u16string& word);

    ComPtr<IDispatch> engine_;
    ComPtr<ITransDictCallback> callback_;
    QPointer<DictResultView> view_;
    QPointer<QLineEdit> input_;
    std::shared_ptr<Mailbox> mailbox_;
    unsigned generation_ = 0;
    bool running_ = false;
    std::u16string text_;
    atl::ServerLock serverLock_;
};

}  // namespace mv::dictviewer
