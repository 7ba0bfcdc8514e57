/*
 * Creates an event on first use, and waits for handles while still dispatching window messages.
 * Failures to create or set the event become exceptions, whereas the waits return a result code.
 */
#include "platform/win32/sync_event.h"

#include <chrono>

#include "platform/win32/messages.h"

namespace mv {

SyncEvent::~SyncEvent() {
    if (handle_) CloseHandle(handle_);
}

HANDLE SyncEvent::Handle() {
    // Concurrent first callers share one event. If creation throws, the flag stays unset and the
    // next call tries again.
    std::call_once(once_, [this] {
        handle_ = CreateEventA(nullptr, ManualReset() ? TRUE : FALSE, FALSE, nullptr);
        if (!handle_) throw CreateEventException{};
    });
    return handle_;
}

void SyncEvent::Set() {
    if (!SetEvent(Handle())) throw SetEventException{};
}

DWORD WaitPumpingMessages(DWORD count, const HANDLE* handles) { return WaitPumpingMessages(count, handles, INFINITE); }

DWORD WaitPumpingMessages(DWORD count, const HANDLE* handles, DWORD milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const auto now = std::chrono::steady_clock::now();
            // Rounded up, so that 0.4 ms left waits 1 ms and not 0, which would time out early.
            left = now >= end ? 0
                              : static_cast<DWORD>(
                                    std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
        }
        const DWORD result = MsgWaitForMultipleObjectsEx(count, handles, left, QS_ALLINPUT, 0);
        // For two handles, 0 and 1 or 0x80 and 0x81 go to the caller, while 2 means that a message
        // is waiting.
        if (result < count || (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count)) return result;
        // A wait that cannot succeed (a bad handle) would otherwise spin for ever.
        if (result == WAIT_FAILED || result == WAIT_TIMEOUT) return result;
        if (result == count) {
            MSG message{};
            // Takes one message per turn, so that the handles are tested again between messages.
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        }
    }
}

}  // namespace mv
