#include "platform/win32/sync_event.h"

#include "platform/win32/messages.h"

namespace mv {

SyncEvent::~SyncEvent() {
    if (handle_) CloseHandle(handle_);
}

HANDLE SyncEvent::Handle() {
    std::call_once(once_, [this] {
        handle_ = CreateEventA(nullptr, ManualReset() ? TRUE : FALSE, FALSE, nullptr);
        if (!handle_) throw CreateEventException{};
    });
    return handle_;
}

void SyncEvent::Set() {
    if (!SetEvent(Handle())) throw SetEventException{};
}

DWORD WaitPumpingMessages(DWORD count, const HANDLE* handles) {
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjectsEx(count, handles, INFINITE, QS_ALLINPUT, 0);
        if (result < count || (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count)) return result;
        // A wait that cannot succeed (a bad handle) would otherwise spin for ever.
        if (result == WAIT_FAILED) return result;
        if (result == count) {
            MSG message{};
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        }
    }
}

}  // namespace mv
