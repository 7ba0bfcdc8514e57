/*
 * Carries the engine's search reports to the handler on the thread that constructed the callback.
 * A report from that thread runs directly; one from another thread is posted as a message, and the
 * reporting thread waits until it has run or the handler is detached. The waiting needs an owner
 * thread that keeps dispatching messages. Poster and owner share each call's state, so either may
 * finish with it first.
 */
#include "examples/browser/document/browser_search_callback.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace mv::examples {

namespace {

std::string Narrow(BSTR text) {
    return text ? ToNarrow(std::u16string_view(text, SysStringLen(text)), CP_ACP) : std::string();
}

// Swallowing the exception also lets RunPostedCall go on to set done; otherwise the poster would
// wait until a detach.
template <class Call>
void Guarded(Call&& call) {
    try {
        call();
    } catch (...) {
        // A failed handler does not reach the engine.
    }
}

// The lock guards done; work is set before the message is posted and not changed afterwards.
struct PostedCall {
    std::function<void()> work;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
};

void RunPostedCall(LPARAM parameter) {
    // The poster's reference, handed over with the message.
    std::shared_ptr<PostedCall>* held = reinterpret_cast<std::shared_ptr<PostedCall>*>(parameter);
    std::shared_ptr<PostedCall> call = std::move(*held);
    delete held;
    // Runs without the lock: the poster must retake it after each timed wait, and could not notice
    // a detach while the work held it.
    call->work();
    std::lock_guard lock(call->lock);
    call->done = true;
    call->finished.notify_all();
}

}  // namespace

BrowserSearchCallback::BrowserSearchCallback(BrowserSearchHandler* handler)
    : handler_(handler), owner_(GetCurrentThreadId()) {
    // Posting to a thread needs its message queue, made by its first look.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

void BrowserSearchCallback::OnOwnerThread(const std::function<void(BrowserSearchHandler&)>& work) {
    if (!handler_.load()) return;
    // Posting to the own thread and then waiting would block the very loop that has to run the
    // call.
    if (GetCurrentThreadId() == owner_) {
        if (BrowserSearchHandler* handler = handler_.load()) Guarded([&] { work(*handler); });
        return;
    }
    auto call = std::make_shared<PostedCall>();
    // Holds a copy of work, because the poster may have returned by the time this runs. The
    // handler is loaded again for the same reason: it may be detached in between.
    call->work = [this, work] {
        if (BrowserSearchHandler* handler = handler_.load()) Guarded([&] { work(*handler); });
    };
    // A message carries only plain integers, so the shared reference travels in a heap object.
    // RunPostedCall deletes it; when posting fails, nobody receives it and it is deleted here.
    auto* held = new std::shared_ptr<PostedCall>(call);
    if (!PostThreadMessageA(owner_, WM_MV_THREAD_CALL, reinterpret_cast<WPARAM>(&RunPostedCall),
                            reinterpret_cast<LPARAM>(held))) {
        delete held;
        return;
    }
    // Waits as a call into another apartment does; a detached callback (the
    // document has ended) stops waiting, the posted call then does nothing.
    std::unique_lock lock(call->lock);
    while (!call->finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return call->done; })) {
        if (!handler_.load()) return;
    }
}

HRESULT BrowserSearchCallback::PreSearch(LONG lCount, LONG* lProgressCount) {
    // Starts as lCount, which is therefore the answer when the handler does not run or throws: a
    // count of 500 answers 500. It is shared because a late call may still write to it after this
    // method has returned.
    auto interval = std::make_shared<LONG>(lCount);
    OnOwnerThread([lCount, interval](BrowserSearchHandler& handler) { *interval = handler.OnPreSearch(lCount); });
    if (lProgressCount) *lProgressCount = *interval;
    return S_OK;
}

HRESULT BrowserSearchCallback::NotifyCount(LONG lProgressCount) {
    OnOwnerThread([lProgressCount](BrowserSearchHandler& handler) { handler.OnNotifyCount(lProgressCount); });
    return S_OK;
}

HRESULT BrowserSearchCallback::Done(LONG lFinishType) {
    OnOwnerThread([lFinishType](BrowserSearchHandler& handler) { handler.OnDone(lFinishType); });
    return S_OK;
}

HRESULT BrowserSearchCallback::FoundData(BSTR bstrID, BSTR bstrTitleJ, BSTR bstrTitleE, LONG lDataType) {
    // The texts are converted before posting, as the BSTRs belong to the caller and may be freed
    // once this returns.
    OnOwnerThread([id = Narrow(bstrID), titleJ = Narrow(bstrTitleJ), titleE = Narrow(bstrTitleE),
                   lDataType](BrowserSearchHandler& handler) { handler.OnFoundData(id, titleJ, titleE, lDataType); });
    return S_OK;
}

}  // namespace mv::examples
