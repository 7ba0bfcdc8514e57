#pragma once
// Kernel objects and the process's handle table. A HANDLE is a number that
// names one entry of the table; the entry holds a reference to the object, so
// an object lives while any handle to it is open or any call is still using it
// (a wait keeps its objects alive even when another thread closes the handle).

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

namespace mv::win32 {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Adds a handle for the object; never returns null or INVALID_HANDLE_VALUE.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle (pseudo-handles included), or null with
// ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Removes the handle; false with ERROR_INVALID_HANDLE when it is not open.
bool RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

using WaitClock = std::chrono::steady_clock;

// The one lock under which the state of every waitable object changes and is
// tested; it makes waiting for several objects at once (all or any) atomic.
std::unique_lock<std::mutex> LockWaitState();

struct Waiter {
    std::condition_variable wake;
};

// An object that a thread can wait for. Every virtual member is called with
// the wait-state lock held.
class WaitableObject : public KernelObject {
public:
    enum class Take { Taken, Abandoned, Lost };

    virtual bool IsSignalledFor(DWORD threadId) = 0;
    // Consumes the signal for the thread (resets an auto-reset event, takes a
    // mutex). Lost: another process took it first, the wait goes on.
    virtual Take TakeFor(DWORD threadId) { (void)threadId; return Take::Taken; }
    // Gives back what TakeFor took, when a wait for all objects cannot finish.
    virtual void GiveBack(DWORD threadId) { (void)threadId; }
    // When the state can change without anyone in this process saying so
    // (objects shared with other processes), the latest time to test again.
    virtual WaitClock::time_point RecheckBy(WaitClock::time_point now) {
        (void)now;
        return WaitClock::time_point::max();
    }

    void AddWaiter(Waiter* waiter);
    void RemoveWaiter(Waiter* waiter);
    // Wakes every thread waiting for this object; the lock must be held.
    void WakeWaiters();

private:
    std::vector<Waiter*> waiters_;
};

inline constexpr DWORD kWaitFailed = 0xFFFFFFFFu;

// The wait of WaitForMultipleObjects and friends. When `input` is given it
// counts as one more object that ends any wait, reported as objects.size().
DWORD WaitForObjects(const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll,
                     DWORD milliseconds, WaitableObject* input = nullptr);

// Looks up the handles for a wait; false (with the last error set) when one
// is not a waitable object.
bool CollectWaitables(DWORD count, const HANDLE* handles,
                      std::vector<std::shared_ptr<WaitableObject>>& objects);

}  // namespace mv::win32
