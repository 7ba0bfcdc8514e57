#pragma once
// The callback object that the example engine's searches report to. It
// hands each call to its handler (the document) on the thread that made it,
// through that thread's message queue when the call comes from another
// thread (an engine in this process reports from its worker), and answers
// S_OK whatever the handler does; once detached it answers without effect.

#include <atomic>
#include <functional>
#include <string>

#include "interfaces/exmengine.h"
#include "interfaces/exmengine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::examples {

// Finish types of Done.
inline constexpr LONG kEWExmNormalFinish = 0;
inline constexpr LONG kEWExmUserCancel = 1;
inline constexpr LONG kEWExmUnknownError = 2;

// Search types, added together.
inline constexpr LONG kEWExmSearchContent = 1;
inline constexpr LONG kEWExmSearchTitle = 2;
inline constexpr LONG kEWExmSearchMemo = 4;
inline constexpr LONG kEWExmSearchNoCase = 65536;

class BrowserSearchHandler {
public:
    virtual LONG OnPreSearch(LONG count) = 0;
    virtual void OnNotifyCount(LONG progress) = 0;
    virtual void OnDone(LONG finishType) = 0;
    // Texts already narrow (the ANSI code page).
    virtual void OnFoundData(const std::string& id, const std::string& titleJ, const std::string& titleE,
                             LONG dataType) = 0;

protected:
    ~BrowserSearchHandler() = default;
};

class BrowserSearchCallback final : public atl::DispatchObject<atl::DispatchImpl<IEWExmSearchCallback>> {
public:
    explicit BrowserSearchCallback(BrowserSearchHandler* handler);
    void Detach() { handler_.store(nullptr); }

    HRESULT PreSearch(LONG lCount, LONG* lProgressCount) override;
    HRESULT NotifyCount(LONG lProgressCount) override;
    HRESULT Done(LONG lFinishType) override;
    HRESULT FoundData(BSTR bstrID, BSTR bstrTitleJ, BSTR bstrTitleE, LONG lDataType) override;

private:
    // Runs `work` with the handler on the owner thread and waits for it.
    void OnOwnerThread(const std::function<void(BrowserSearchHandler&)>& work);

    std::atomic<BrowserSearchHandler*> handler_;
    const DWORD owner_;
};

}  // namespace mv::examples
