/*
 * Declares waitable objects and thread primitives, with C++ types that release what they hold at
 * the end of a scope. A handle from a create or open function goes to the waits and ends at
 * CloseHandle, which UniqueHandle calls. Critical sections take a separate path: they are
 * initialised, entered and left by the same thread, then deleted; CriticalSection covers that
 * whole life and CriticalSectionHolder one stay inside. The interlocked functions need neither and
 * work directly on a variable.
 */
#pragma once
// Events, mutexes, semaphores, waits, critical sections and interlocked
// operations.

#include <pthread.h>

#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

// A wait for several handles returns this plus the index of the handle that ended it, so index 2
// gives 2.
inline constexpr DWORD WAIT_OBJECT_0 = 0;
// An index is added here as well, when the handle is a mutex whose owner ended without releasing
// it; the caller then owns the mutex.
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_ABANDONED = WAIT_ABANDONED_0;
inline constexpr DWORD WAIT_IO_COMPLETION = 0xC0;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
// Keeps the result ranges apart: indexes 0 to 63 give 0 to 0x3F, and abandoned ones 0x80 to 0xBF,
// just below WAIT_IO_COMPLETION.
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD STATUS_PENDING = 0x103;

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
inline constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
inline constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003;
inline constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;

// Events. A named event is shared within the process.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mutexes. A named mutex is shared between processes: ownership, existence
// (OpenMutex finds it while any process holds a handle) and abandonment.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Semaphores, shared by name within the process.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// Waits. Alertable waits behave as plain waits: nothing queues APCs here.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                               BOOL alertable);

BOOL CloseHandle(HANDLE handle);
HANDLE GetCurrentProcess();
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);

void Sleep(DWORD milliseconds);
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
// Milliseconds in 32 bits wrap after about 49.7 days. Measure a span by unsigned subtraction,
// which survives one wrap: 5 - 0xFFFFFFFB gives 10.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

union LARGE_INTEGER {
    struct {
        // The low half comes first to match little-endian memory: a QuadPart of 0x100000002 reads
        // as LowPart 2 and HighPart 1.
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Critical sections are recursive and owned by a thread.
struct CRITICAL_SECTION {
    // A pthread mutex has to stay at its address, so an initialised section must not be copied or
    // moved.
    pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* section);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
// Entries are counted: a thread that entered twice has to leave twice before another can enter.
void LeaveCriticalSection(CRITICAL_SECTION* section);

// Interlocked operations: full barriers; the increment and decrement forms
// return the new value, the exchange forms the old one.
inline LONG InterlockedIncrement(LONG volatile* value) {
    // The result is the value this very call produced; reading the variable again could show
    // another thread's change.
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    // On a mismatch the builtin copies the current value into comparand; on a match the two were
    // equal already, so comparand holds the old value either way. With 5 stored, comparand 5 and
    // exchange 9 store 9 and return 5; comparand 4 stores nothing and also returns 5. The false
    // asks for the strong form, since a spurious failure would look like a swap to the caller.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}

namespace mv {

// A critical section owned by an object: initialised and deleted with it.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&section_); }
    bool TryEnter() { return TryEnterCriticalSection(&section_) != FALSE; }
    void Leave() { LeaveCriticalSection(&section_); }
    CRITICAL_SECTION* get() { return &section_; }

private:
    CRITICAL_SECTION section_;
};

// Holds a critical section for the lifetime of a scope.
class CriticalSectionHolder {
public:
    explicit CriticalSectionHolder(CRITICAL_SECTION* section) : section_(section) {
        EnterCriticalSection(section_);
    }
    explicit CriticalSectionHolder(CriticalSection& section) : CriticalSectionHolder(section.get()) {}
    ~CriticalSectionHolder() { LeaveCriticalSection(section_); }
    CriticalSectionHolder(const CriticalSectionHolder&) = delete;
    CriticalSectionHolder& operator=(const CriticalSectionHolder&) = delete;

private:
    // Borrowed: the section has to outlive the holder, whose destructor still leaves it.
    CRITICAL_SECTION* section_;
};

// Closes a kernel handle when it goes out of scope.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        // release() empties the source before reset() closes the handle held here, so the moved
        // handle has one owner.
        if (this != &other) reset(other.release());
        return *this;
    }

    HANDLE get() const { return handle_; }
    // Both values count as empty, because file functions report failure with INVALID_HANDLE_VALUE
    // and others with null.
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    // Closes the old handle before taking over the new one, so it must not be given the handle it
    // already holds.
    void reset(HANDLE handle = nullptr) {
        if (*this) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace mv
