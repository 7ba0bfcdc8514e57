/*
 * Keeps the per-thread error value, the table that turns handles into shared objects, and the wait
 * loop for one or more of those objects. A wait first turns its handles into shared references,
 * then tests and consumes signals under the single wait-state lock, sleeping on its own condition
 * variable between tests. Code that changes an object's state does so under that lock and calls
 * WakeWaiters, after which the woken threads test again for themselves. The table has a separate
 * lock, held only for the lookup or change itself.
 */
#include "platform/win32/kernel_object.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/win32/sync.h"
#include "platform/win32/thread_object.h"
#include "platform/win32/threads.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

namespace mv::win32 {

namespace {

class HandleTable {
public:
    HANDLE Insert(std::shared_ptr<KernelObject> object) {
        std::lock_guard guard(mutex_);
        // Multiples of four, never reused: a stale handle stays invalid.
        next_ += 4;
        // The counter is raised before use, so the first handle is 4 and 0 is never given out.
        entries_.emplace(next_, std::move(object));
        return reinterpret_cast<HANDLE>(next_);
    }

    std::shared_ptr<KernelObject> Find(HANDLE handle) {
        std::lock_guard guard(mutex_);
        auto it = entries_.find(reinterpret_cast<std::uintptr_t>(handle));
        // The copied reference keeps the object alive for the caller even if another thread
        // removes the handle right afterwards.
        return it == entries_.end() ? nullptr : it->second;
    }

    std::shared_ptr<KernelObject> Remove(HANDLE handle) {
        std::lock_guard guard(mutex_);
        auto it = entries_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == entries_.end()) return nullptr;
        auto object = std::move(it->second);
        entries_.erase(it);
        return object;
    }

private:
    std::mutex mutex_;
    std::uintptr_t next_ = 0;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> entries_;
};

HandleTable& Handles() {
    // Never destroyed: handles may still be closed by other static destructors.
    static HandleTable* table = new HandleTable;
    return *table;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    return Handles().Insert(std::move(object));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    // The pseudo-handle has no entry in the table, so it must be caught before the lookup.
    if (handle == kCurrentThreadPseudoHandle) return CurrentThreadObject();
    auto object = handle ? Handles().Find(handle) : nullptr;
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

bool RemoveHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> object = Handles().Remove(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    object.reset();  // outside the table's lock: destructors may close files
    return true;
}

std::unique_lock<std::mutex> LockWaitState() {
    // Left undestroyed like the handle table, so that threads and static destructors can still
    // take the lock while the process exits.
    static std::mutex* mutex = new std::mutex;
    return std::unique_lock(*mutex);
}

void WaitableObject::AddWaiter(Waiter* waiter) { waiters_.push_back(waiter); }

void WaitableObject::RemoveWaiter(Waiter* waiter) {
    // Removes one entry per call. An object listed twice in a wait is registered twice and removed
    // twice, so the calls balance.
    auto it = std::find(waiters_.begin(), waiters_.end(), waiter);
    if (it != waiters_.end()) waiters_.erase(it);
}

void WaitableObject::WakeWaiters() {
    for (Waiter* waiter : waiters_) waiter->wake.notify_one();
}

namespace {

// Internal marker for "keep waiting"; it differs from kWaitFailed and from the results a wait
// returns.
constexpr DWORD kNotYet = 0xFFFFFFFEu;

DWORD TryWaitAny(const std::vector<std::shared_ptr<WaitableObject>>& objects, DWORD thread) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The lowest index wins, and the search stops at the first signal taken, so later objects
        // keep theirs. A Lost object is passed over and the next one is tried.
        if (!objects[i]->IsSignalledFor(thread)) continue;
        switch (objects[i]->TakeFor(thread)) {
        case WaitableObject::Take::Taken: return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        case WaitableObject::Take::Abandoned: return WAIT_ABANDONED_0 + static_cast<DWORD>(i);
        case WaitableObject::Take::Lost: break;
        }
    }
    return kNotYet;
}

DWORD TryWaitAll(const std::vector<std::shared_ptr<WaitableObject>>& objects, DWORD thread) {
    // Tests everything before taking anything, so a wait that cannot finish yet leaves all the
    // objects untouched.
    for (const auto& object : objects)
        if (!object->IsSignalledFor(thread)) return kNotYet;
    DWORD result = WAIT_OBJECT_0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        switch (objects[i]->TakeFor(thread)) {
        case WaitableObject::Take::Taken: break;
        case WaitableObject::Take::Abandoned:
            // Only the first abandoned object is reported: if 1 and 3 are abandoned, the result is
            // WAIT_ABANDONED_0 + 1.
            if (result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
            break;
        case WaitableObject::Take::Lost:
            while (i-- > 0) objects[i]->GiveBack(thread);
            return kNotYet;
        }
    }
    return result;
}

}  // namespace

DWORD WaitForObjects(const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll,
                     DWORD milliseconds, WaitableObject* input) {
    const DWORD thread = GetCurrentThreadId();
    const auto deadline = milliseconds == INFINITE
                              ? WaitClock::time_point::max()
                              : WaitClock::now() + std::chrono::milliseconds(milliseconds);
    Waiter waiter;
    bool registered = false;
    DWORD result = kNotYet;
    // Held from here to the return except while sleeping, so no state change can slip in between a
    // failed test and the sleep.
    auto lock = LockWaitState();
    for (;;) {
        // With only `input` to wait for, the test is skipped, because TryWaitAll would report
        // success at once for an empty list.
        if (!objects.empty() || !input)
            result = waitAll ? TryWaitAll(objects, thread) : TryWaitAny(objects, thread);
        if (result != kNotYet) break;
        if (input && input->IsSignalledFor(thread) &&
            input->TakeFor(thread) != WaitableObject::Take::Lost) {
            result = static_cast<DWORD>(objects.size());
            break;
        }
        // The deadline is checked after the tests, so a timeout of 0 still tests once and can
        // succeed.
        const auto now = WaitClock::now();
        if (now >= deadline) {
            result = WAIT_TIMEOUT;
            break;
        }
        // Sleeps until the deadline or the earliest recheck. With 1000 ms left and an object
        // asking for a recheck in 10 ms, the thread wakes after 10 ms, tests again and goes round
        // the loop.
        auto wakeAt = deadline;
        for (const auto& object : objects) wakeAt = std::min(wakeAt, object->RecheckBy(now));
        if (input) wakeAt = std::min(wakeAt, input->RecheckBy(now));
        if (!registered) {
            for (const auto& object : objects) object->AddWaiter(&waiter);
            if (input) input->AddWaiter(&waiter);
            registered = true;
        }
        if (wakeAt == WaitClock::time_point::max())
            waiter.wake.wait(lock);
        else
            waiter.wake.wait_until(lock, wakeAt);
    }
    // The objects hold raw pointers to the local waiter, so it must be taken off their lists
    // before this function returns.
    if (registered) {
        for (const auto& object : objects) object->RemoveWaiter(&waiter);
        if (input) input->RemoveWaiter(&waiter);
    }
    return result;
}

bool CollectWaitables(DWORD count, const HANDLE* handles,
                      std::vector<std::shared_ptr<WaitableObject>>& objects) {
    objects.clear();
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        // Keeps the order of the handles, because the wait's result is an index into this list. On
        // failure the list holds only the objects before the bad handle.
        auto object = LookupHandleAs<WaitableObject>(handles[i]);
        if (!object) return false;
        objects.push_back(std::move(object));
    }
    return true;
}

}  // namespace mv::win32
