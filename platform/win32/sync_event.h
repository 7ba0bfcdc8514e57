#pragma once
// An event created on first use, and the wait that dispatches the calling
// thread's messages while it waits for handles.
#include <mutex>

#include "platform/win32/sync.h"

namespace mv {

struct CreateEventException {};
struct SetEventException {};

class SyncEvent {
public:
    SyncEvent() = default;
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;
    virtual ~SyncEvent();

    // Whether the event stays set until reset; auto-reset here.
    virtual bool ManualReset() const { return false; }
    // The handle, created (not signalled, no name) on the first call from any
    // thread; throws CreateEventException when it cannot be made.
    HANDLE Handle();
    // Throws SetEventException when the event cannot be set.
    void Set();

private:
    std::once_flag once_;
    HANDLE handle_ = nullptr;
};

// Waits until one of the handles is signalled or abandoned, dispatching the
// thread's queued messages meanwhile; the wait result that ended the wait
// (WAIT_FAILED when the handles cannot be waited for).
DWORD WaitPumpingMessages(DWORD count, const HANDLE* handles);
// The same for at most `milliseconds` (INFINITE: no limit); WAIT_TIMEOUT
// when the time ran out.
DWORD WaitPumpingMessages(DWORD count, const HANDLE* handles, DWORD milliseconds);

}  // namespace mv
