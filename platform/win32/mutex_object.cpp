// Mutexes: owned by a thread, recursive, abandoned when the owner ends
// without releasing. Named ones are shared with other processes.

#include <algorithm>

#include "platform/win32/kernel_object.h"
#include "platform/win32/named_objects.h"
#include "platform/win32/shared_mutex_file.h"
#include "platform/win32/sync.h"
#include "platform/win32/thread_object.h"
#include "platform/win32/threads.h"

namespace mv::win32 {
namespace {

class MutexObject;

// The mutexes the current thread owns, abandoned when the thread ends.
class OwnedMutexes {
public:
    ~OwnedMutexes();
    void Add(const std::shared_ptr<MutexObject>& mutex) { owned_.push_back(mutex); }
    void Remove(const MutexObject* mutex);

private:
    // Weak references, so owning a mutex does not keep it alive: when the last shared reference
    // goes, ~MutexObject passes the abandonment on itself.
    std::vector<std::weak_ptr<MutexObject>> owned_;
};

thread_local OwnedMutexes t_owned;

// An owner_ of 0 means free. Release and Abandon lock the wait state themselves; TakeFor and
// GiveBack do not, so their caller must hold that lock, as CreateMutexNamed does.
class MutexObject : public WaitableObject, public std::enable_shared_from_this<MutexObject> {
public:
    explicit MutexObject(std::unique_ptr<SharedMutexFile> shared) : shared_(std::move(shared)) {}

    ~MutexObject() override {
        // Closed while owned: other processes learn of it as abandonment.
        if (shared_ && owner_ != 0) shared_->Release(true);
    }

    // Only a hint for a shared mutex: another process can still take it between this test and
    // TakeFor, which then answers Lost.
    bool IsSignalledFor(DWORD thread) override {
        if (owner_ == thread) return true;
        return owner_ == 0 && !(shared_ && shared_->OwnedElsewhere());
    }

    Take TakeFor(DWORD thread) override {
        if (owner_ == thread) {
            ++recursion_;
            lastTake_ = Take::Taken;
            return Take::Taken;
        }
        bool abandoned = abandoned_;
        if (shared_) {
            // Settled with the other processes first, so that Busy returns before a field has
            // changed.
            switch (shared_->TryTake()) {
            case SharedMutexFile::Take::Busy: return Take::Lost;
            case SharedMutexFile::Take::Abandoned: abandoned = true; break;
            case SharedMutexFile::Take::Taken: break;
            }
        }
        // Kept so that GiveBack can restore it; abandoned_ itself is cleared below, once this
        // taker is told.
        wasAbandoned_ = abandoned_;
        // The thread's own object first, so that its handle is signalled only
        // after the thread's mutexes have been abandoned at its end.
        CurrentThreadObject();
        owner_ = thread;
        recursion_ = 1;
        abandoned_ = false;
        t_owned.Add(shared_from_this());
        lastTake_ = abandoned ? Take::Abandoned : Take::Taken;
        return lastTake_;
    }

    // Undoes one TakeFor. Unlike Release it puts the abandoned state back, here and through
    // shared_, so that the next taker still learns of it, and it wakes no waiters.
    void GiveBack(DWORD thread) override {
        if (owner_ != thread) return;
        if (--recursion_ > 0) return;
        owner_ = 0;
        abandoned_ = wasAbandoned_;
        t_owned.Remove(this);
        if (shared_) shared_->Release(lastTake_ == Take::Abandoned);
    }

    // An unnamed mutex changes hands only within this process, where WakeWaiters tells of it, so
    // it needs no recheck.
    WaitClock::time_point RecheckBy(WaitClock::time_point now) override {
        // Another process gives no signal when it releases: look again soon.
        return shared_ ? now + std::chrono::milliseconds(5) : WaitClock::time_point::max();
    }

    // Each take needs its own release: after two takes recursion_ is 2, the first Release leaves 1
    // and the thread still owns the mutex, the second reaches 0, frees it and wakes the waiters.
    bool Release(DWORD thread) {
        auto lock = LockWaitState();
        if (owner_ != thread) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--recursion_ == 0) {
            owner_ = 0;
            t_owned.Remove(this);
            if (shared_) shared_->Release(false);
            WakeWaiters();
        }
        return true;
    }

    // Called from ~OwnedMutexes as the thread ends. One call frees the mutex however deep the
    // recursion, and the next TakeFor here returns Take::Abandoned.
    void Abandon(DWORD thread) {
        auto lock = LockWaitState();
        if (owner_ != thread) return;
        owner_ = 0;
        recursion_ = 0;
        abandoned_ = true;
        if (shared_) shared_->Release(true);
        WakeWaiters();
    }

    bool OthersHoldOpen() const { return shared_ && shared_->OthersHoldOpen(); }

private:
    std::unique_ptr<SharedMutexFile> shared_;
    DWORD owner_ = 0;
    LONG recursion_ = 0;
    bool abandoned_ = false;
    bool wasAbandoned_ = false;
    Take lastTake_ = Take::Taken;
};

OwnedMutexes::~OwnedMutexes() {
    const DWORD thread = GetCurrentThreadId();
    // Abandon leaves t_owned alone, so the loop runs over a list that nothing changes under it.
    auto owned = std::move(owned_);
    for (auto& weak : owned)
        if (auto mutex = weak.lock()) mutex->Abandon(thread);
}

void OwnedMutexes::Remove(const MutexObject* mutex) {
    // Entries whose mutex is already gone are swept out on the way.
    std::erase_if(owned_, [&](const std::weak_ptr<MutexObject>& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == mutex;
    });
}

HANDLE CreateMutexNamed(bool initialOwner, LPCSTR name) {
    std::shared_ptr<KernelObject> object;
    bool existed = false;
    if (name && *name) {
        const std::string normalised = NormaliseObjectName(name);
        DWORD error = ERROR_SUCCESS;
        // Runs only when no live object in this process has the name. The error is saved at once,
        // before later calls can change it.
        object = FindOrAddNamedObject(normalised, [&]() -> std::shared_ptr<KernelObject> {
            auto shared = SharedMutexFile::Open(normalised, true);
            if (!shared) {
                error = GetLastError();
                return nullptr;
            }
            return std::make_shared<MutexObject>(std::move(shared));
        }, existed);
        if (!object) {
            SetLastError(error);
            return nullptr;
        }
        // Events and semaphores share the namespace, so the name may belong to another kind of
        // object.
        auto mutex = std::dynamic_pointer_cast<MutexObject>(object);
        if (!mutex) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // A mutex that another process holds open counts as existing too, so it is not taken and
        // the caller gets ERROR_ALREADY_EXISTS.
        existed = existed || mutex->OthersHoldOpen();
    } else {
        object = std::make_shared<MutexObject>(nullptr);
    }
    auto mutex = std::static_pointer_cast<MutexObject>(object);
    // An existing mutex is not taken, whatever the caller asked.
    if (initialOwner && !existed) {
        auto lock = LockWaitState();
        mutex->TakeFor(GetCurrentThreadId());
    }
    HANDLE handle = InsertHandle(std::move(object));
    // Set on success as well: the last error is how a caller tells a new mutex from an existing
    // one.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenMutexNamed(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string normalised = NormaliseObjectName(name);
    if (auto object = FindNamedObject(normalised)) {
        if (!std::dynamic_pointer_cast<MutexObject>(object)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return InsertHandle(std::move(object));
    }
    DWORD error = ERROR_SUCCESS;
    bool existed = false;
    // Goes through the table again, so that an object registered by another thread since the first
    // lookup is shared and not made twice.
    auto object = FindOrAddNamedObject(normalised, [&]() -> std::shared_ptr<KernelObject> {
        auto shared = SharedMutexFile::Open(normalised, false);
        if (!shared) {
            error = GetLastError();
            return nullptr;
        }
        return std::make_shared<MutexObject>(std::move(shared));
    }, existed);
    if (!object) {
        SetLastError(error);
        return nullptr;
    }
    return InsertHandle(std::move(object));
}

}  // namespace
}  // namespace mv::win32

using namespace mv::win32;

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    return CreateMutexNamed(initialOwner != FALSE, name);
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name) {
    // A null name has to stay null, which gives an unnamed mutex; ObjectNameFromWide needs a real
    // string.
    if (!name) return CreateMutexA(attributes, initialOwner, nullptr);
    return CreateMutexA(attributes, initialOwner, ObjectNameFromWide(name).c_str());
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) { return OpenMutexNamed(name); }

HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) {
    if (!name) return OpenMutexA(access, inherit, nullptr);
    return OpenMutexA(access, inherit, ObjectNameFromWide(name).c_str());
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = LookupHandleAs<MutexObject>(mutex);
    if (!object) return FALSE;
    return object->Release(GetCurrentThreadId()) ? TRUE : FALSE;
}
