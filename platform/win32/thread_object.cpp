/*
 * Builds Windows-style threads on detached std::threads. Each has a waitable object, shared
 * between the running thread and its handles. A new thread publishes its id, waits until its
 * suspend count is 0, runs the routine and stores the exit code; the object becomes signalled
 * later, when the thread-local CurrentThread is destroyed. The object's state changes under the
 * lock from LockWaitState, apart from the atomic priority.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <thread>

#include "platform/win32/sync.h"
#include "platform/win32/thread_object.h"
#include "platform/win32/threads.h"

namespace mv::win32 {
namespace {

class ThreadObject : public WaitableObject {
public:
    ThreadObject(DWORD id, DWORD suspendCount) : id_(id), suspendCount_(suspendCount) {}

    // Takes no lock itself, so the caller must hold the wait-state lock under which Finish writes
    // the flag.
    bool IsSignalledFor(DWORD) override { return finished_; }

    // Called by the thread itself, before it runs the caller's routine.
    void StartRunning(DWORD id) {
        auto lock = LockWaitState();
        // The id is published before the thread parks. In the other order, CreateThread would wait
        // for the id of a suspended thread that nobody could resume, since its handle is not
        // returned yet.
        id_ = id;
        idKnown_.notify_all();
        // The wait releases the lock while parked. It tests the count first, so a Resume that came
        // earlier is not lost.
        resumed_.wait(lock, [&] { return suspendCount_ == 0; });
    }
    DWORD WaitForId() {
        auto lock = LockWaitState();
        // An id of 0 means that the thread has not reported yet.
        idKnown_.wait(lock, [&] { return id_ != 0; });
        return id_;
    }
    // The code stays hidden behind STILL_ACTIVE until Finish runs.
    void SetExitCode(DWORD code) {
        auto lock = LockWaitState();
        exitCode_ = code;
    }
    void Finish() {
        auto lock = LockWaitState();
        finished_ = true;
        WakeWaiters();
    }
    DWORD Resume() {
        auto lock = LockWaitState();
        const DWORD previous = suspendCount_;
        // Only the step from 1 to 0 wakes the thread. At 0 the count stays put, so resuming a
        // running thread returns 0 and changes nothing.
        if (suspendCount_ > 0 && --suspendCount_ == 0) resumed_.notify_all();
        return previous;
    }
    DWORD ExitCode() {
        auto lock = LockWaitState();
        // A routine that itself returns 259 cannot be told from one still running.
        return finished_ ? exitCode_ : STILL_ACTIVE;
    }
    DWORD Id() {
        auto lock = LockWaitState();
        return id_;
    }
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

private:
    DWORD id_;
    DWORD suspendCount_;
    bool finished_ = false;
    // Threads adopted by CurrentThreadObject keep this value even after they end, because only
    // CreateThread's thread body stores a code.
    DWORD exitCode_ = STILL_ACTIVE;
    std::condition_variable idKnown_;
    std::condition_variable resumed_;
};

// Signals the thread's object when the thread ends. Made first in every
// thread this layer starts, it is destroyed after the thread's other
// thread-local state (owned mutexes are abandoned before waiters wake).
struct CurrentThread {
    std::shared_ptr<ThreadObject> object;
    ~CurrentThread() {
        if (object) object->Finish();
    }
};

thread_local CurrentThread t_current;

}  // namespace

std::shared_ptr<WaitableObject> CurrentThreadObject() {
    if (!t_current.object) {
        // The thread is already running, so its id is known at once and its suspend count is 0.
        t_current.object = std::make_shared<ThreadObject>(GetCurrentThreadId(), 0);
    }
    return t_current.object;
}

}  // namespace mv::win32

using namespace mv::win32;

// This is the kernel's thread id, which for the main thread equals the process id.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

HANDLE GetCurrentThread() { return kCurrentThreadPseudoHandle; }

// The security attributes and stack size are accepted but not used. Of the flags, only
// CREATE_SUSPENDED has an effect.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    DWORD* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>(0, (flags & CREATE_SUSPENDED) ? 1 : 0);
    try {
        // The lambda holds its own reference to the object, so closing the handle early does not
        // destroy it under the running thread.
        std::thread([object, start, parameter] {
            t_current.object = object;
            object->StartRunning(GetCurrentThreadId());
            object->SetExitCode(start(parameter));
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Blocks until the new thread has reported its id, so the id is valid on return even for a
    // suspended thread.
    const DWORD id = object->WaitForId();
    if (threadId) *threadId = id;
    return InsertHandle(std::move(object));
}

std::uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*start)(void*), void* parameter, unsigned flags,
                              unsigned* threadId) {
    if (!start) {
        errno = EINVAL;
        return 0;
    }
    // The routine's type differs only in its integer type; carry it through
    // a small owned record.
    struct Start {
        unsigned (*routine)(void*);
        void* parameter;
    };
    auto* record = new Start{start, parameter};
    DWORD id = 0;
    HANDLE handle = CreateThread(nullptr, stackSize, [](LPVOID p) -> DWORD {
        // Ownership of the record passes to the new thread here, and the record is freed once the
        // routine returns.
        std::unique_ptr<Start> owned(static_cast<Start*>(p));
        return owned->routine(owned->parameter);
    }, record, flags, &id);
    if (!handle) {
        delete record;
        errno = EAGAIN;
        return 0;
    }
    if (threadId) *threadId = id;
    return reinterpret_cast<std::uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return static_cast<DWORD>(-1);
    return object->Resume();
}

// Fails for every handle. A handle that is not a thread's returns before ERROR_NOT_SUPPORTED is
// set.
DWORD SuspendThread(HANDLE thread) {
    if (!LookupHandleAs<ThreadObject>(thread)) return static_cast<DWORD>(-1);
    SetLastError(ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object || !exitCode) {
        // A failed lookup sets no error here; this one is for a valid thread with a null output
        // pointer.
        if (object) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    return object ? object->Id() : 0;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) return FALSE;
    object->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread);
    // A failed lookup gives the largest int, well outside the named priorities of -2 to 2.
    return object ? object->priority.load() : 0x7FFFFFFF;
}
