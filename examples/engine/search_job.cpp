/*
 * Runs one search on its own thread and passes what it finds to a COM callback. Start marshals the
 * callback into a stream, and Work takes it out in the worker's apartment, wraps it in a
 * CallbackSink and runs the search. CancelAndWait sets the flag the search reads, then waits for
 * ended_, which Work sets as its last step.
 */
#include "examples/engine/search_job.h"

#include <system_error>

#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/marshal.h"
#include "platform/win32/codepage.h"
#include "platform/win32/messages.h"
#include "platform/win32/sync.h"

namespace mv::examples {
namespace {

Bstr Wide(const std::string& cp932) { return Bstr(std::u16string_view(ToWide(cp932, CP_SJIS))); }

// Waits for `handle`, dispatching the thread's messages; a WM_QUIT taken on
// the way is posted again for the loop it was meant for.
void WaitDispatching(HANDLE handle) {
    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_ALLINPUT, 0);
        // The one handle is index 0, so index 1 means messages have come; the event, or a failed
        // wait, ends the loop.
        if (result != WAIT_OBJECT_0 + 1) break;
        MSG message{};
        // Empties the queue, since the wait above wakes only for new input, not for messages an
        // earlier look left behind.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                quitCode = message.wParam;
            } else {
                DispatchMessageA(&message);
            }
        }
    }
    // Posted after the loop, because PeekMessageA would otherwise take the same WM_QUIT again and
    // again.
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

}  // namespace

std::int32_t CallbackSink::PreSearch(std::int32_t count) {
    // Stays 1 when the callback fails or leaves it unset.
    LONG interval = 1;
    callback_->PreSearch(count, &interval);
    return interval;
}

void CallbackSink::NotifyCount(std::int32_t progress) { callback_->NotifyCount(progress); }

void CallbackSink::FoundData(const std::string& id, const std::string& titleJ, const std::string& titleE,
                             std::int32_t dataType) {
    Bstr wideId = Wide(id), wideTitleJ = Wide(titleJ), wideTitleE = Wide(titleE);
    callback_->FoundData(wideId.Get(), wideTitleJ.Get(), wideTitleE.Get(), dataType);
}

void CallbackSink::Done(std::int32_t finishType) { callback_->Done(finishType); }

SearchJob::SearchJob(std::shared_ptr<const ExampleStore> store, SearchParameters parameters)
    : store_(std::move(store)), parameters_(std::move(parameters)) {}

SearchJob::~SearchJob() {
    if (thread_.joinable()) {
        // The last reference may go on the worker itself, once it has ended.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
    // The worker's own reference outlasts its SetEvent, so the handle is still open for that call.
    if (ended_) CloseHandle(ended_);
}

std::shared_ptr<SearchJob> SearchJob::Start(std::shared_ptr<const ExampleStore> store, SearchParameters parameters,
                                            IEWExmSearchCallback* callback) {
    std::shared_ptr<SearchJob> job(new SearchJob(std::move(store), std::move(parameters)));
    job->ended_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!job->ended_) return nullptr;
    IStream* marshalled = nullptr;
    if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IEWExmSearchCallback, callback, &marshalled)))
        return nullptr;
    try {
        // The worker keeps the job until it ends, whoever lets go of it first.
        job->thread_ = std::thread([self = job, marshalled] { self->Work(marshalled); });
    } catch (const std::system_error&) {
        marshalled->Release();  // with the reference it carried
        return nullptr;
    }
    return job;
}

void SearchJob::Work(IStream* marshalled) {
    CoInitialize(nullptr);
    {
        ComPtr<IEWExmSearchCallback> callback;
        // On failure no callback is made, Done included, but the steps below still run, so a
        // waiter is not left hanging.
        if (SUCCEEDED(CoGetInterfaceAndReleaseStream(marshalled, IID_IEWExmSearchCallback,
                                                     callback.ReleaseAndGetVoidAddressOf()))) {
            CallbackSink sink(callback.Get());
            RunSearch(store_.get(), parameters_, cancel_, sink);
        }
    }
    // The inner block has released the callback by now, as its proxy must go before the apartment
    // does.
    CoUninitialize();
    // Set before the event, so whoever the event wakes already finds Finished true.
    finished_.store(true);
    SetEvent(ended_);
}

void SearchJob::CancelAndWait() {
    Cancel();
    // A repeated call returns here, as the first one's join left thread_ not joinable.
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    if (CurrentApartment() == ApartmentKind::SingleThreaded)
        WaitDispatching(ended_);
    else
        WaitForSingleObject(ended_, INFINITE);
    // No callback can come after ended_, so this short join needs no message dispatch.
    thread_.join();
}

}  // namespace mv::examples
