// Events and semaphores: objects that live within the process.

#include "platform/win32/kernel_object.h"
#include "platform/win32/named_objects.h"
#include "platform/win32/sync.h"

namespace mv::win32 {
namespace {

// One flag is the whole state. The overrides that waits use take no lock of their own, whereas Set
// and Reset change the flag under the wait state lock.
class EventObject : public WaitableObject {
public:
    EventObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

    bool IsSignalledFor(DWORD) override { return signalled_; }
    // An auto-reset event is used up by the wait that takes it; a manual-reset one stays signalled
    // until Reset.
    Take TakeFor(DWORD) override {
        if (!manualReset_) signalled_ = false;
        return Take::Taken;
    }
    void GiveBack(DWORD) override { signalled_ = true; }

    // The flag changes before the wake and under the same lock, so a woken waiter finds the event
    // signalled. A second Set before a take adds nothing, since a flag cannot count.
    void Set() {
        auto lock = LockWaitState();
        signalled_ = true;
        WakeWaiters();
    }
    void Reset() {
        auto lock = LockWaitState();
        signalled_ = false;
    }

private:
    const bool manualReset_;
    bool signalled_;
};

// The count has to stay between 0 and maximum_. Creation checks the starting values and Release
// bounds the rise, but TakeFor lowers the count untested, so it may only follow a true
// IsSignalledFor.
class SemaphoreObject : public WaitableObject {
public:
    SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}

    bool IsSignalledFor(DWORD) override { return count_ > 0; }
    Take TakeFor(DWORD) override {
        --count_;
        return Take::Taken;
    }
    void GiveBack(DWORD) override { ++count_; }

    bool Release(LONG by, LONG* previous) {
        auto lock = LockWaitState();
        // Compared by subtraction, since count_ + by could overflow a LONG. With a maximum of 5
        // and a count of 3, releasing 2 reaches 5, while releasing 3 fails and leaves both the
        // count and *previous untouched.
        if (by <= 0 || by > maximum_ - count_) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return false;
        }
        if (previous) *previous = count_;
        count_ += by;
        WakeWaiters();
        return true;
    }

private:
    LONG count_;
    const LONG maximum_;
};

// Creates or finds a named object of type T; a name taken by an object of
// another type fails with ERROR_INVALID_HANDLE, as on Windows.
template <class T, class Make>
HANDLE CreateNamed(LPCSTR name, Make make) {
    // Unnamed objects skip the name lookup, so each such call makes a new one.
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return InsertHandle(make());
    }
    bool existed = false;
    auto object = FindOrAddNamedObject(NormaliseObjectName(name), make, existed);
    // The cast serves only as a type test; a null object fails it too.
    if (!std::dynamic_pointer_cast<T>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The handle alone does not tell a new object from a found one, so success sets the last error
    // as well. A found object keeps its own state, whatever this call asked for.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return InsertHandle(std::move(object));
}

template <class T>
HANDLE OpenNamed(LPCSTR name) {
    // Unlike in CreateNamed, a null name is an error: there is no unnamed object to open.
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = FindNamedObject(NormaliseObjectName(name));
    if (!object) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (!std::dynamic_pointer_cast<T>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return InsertHandle(std::move(object));
}

}  // namespace
}  // namespace mv::win32

using namespace mv::win32;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return CreateNamed<EventObject>(name, [&] {
        return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
    });
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (!name) return CreateEventA(attributes, manualReset, initialState, nullptr);
    // The temporary string lives until the call returns, so its c_str() pointer stays valid
    // throughout.
    return CreateEventA(attributes, manualReset, initialState, ObjectNameFromWide(name).c_str());
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamed<EventObject>(name); }

HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name) {
    if (!name) return OpenEventA(access, inherit, nullptr);
    return OpenEventA(access, inherit, ObjectNameFromWide(name).c_str());
}

BOOL SetEvent(HANDLE event) {
    auto object = LookupHandleAs<EventObject>(event);
    if (!object) return FALSE;
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = LookupHandleAs<EventObject>(event);
    if (!object) return FALSE;
    object->Reset();
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    // Checked before the name is looked up, so bad counts fail even if the semaphore exists. An
    // initial count of 0 is allowed, a maximum of 0 is not.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed<SemaphoreObject>(name, [&] {
        return std::make_shared<SemaphoreObject>(initialCount, maximumCount);
    });
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    if (!name) return CreateSemaphoreA(attributes, initialCount, maximumCount, nullptr);
    return CreateSemaphoreA(attributes, initialCount, maximumCount, ObjectNameFromWide(name).c_str());
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    auto object = LookupHandleAs<SemaphoreObject>(semaphore);
    if (!object) return FALSE;
    return object->Release(releaseCount, previousCount) ? TRUE : FALSE;
}
