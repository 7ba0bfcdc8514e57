// Waits, handles and time.

#include <time.h>

#include <algorithm>
#include <thread>

#include "platform/win32/kernel_object.h"
#include "platform/win32/sync.h"
#include "platform/win32/thread_object.h"

using namespace mv::win32;

// The address of the handle parameter serves as a one-element array, and waitAll FALSE skips the
// duplicate check.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

// The last argument is ignored, so this waits exactly like the plain call.
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL) {
    return WaitForSingleObject(handle, milliseconds);
}

// Takes 1 to MAXIMUM_WAIT_OBJECTS handles. The shared pointers collected here keep the objects
// alive for the whole wait, even if another thread closes a handle meanwhile.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<WaitableObject>> objects;
    if (!CollectWaitables(count, handles, objects)) return WAIT_FAILED;
    if (waitAll) {
        // The same object twice cannot be waited for all at once.
        auto sorted = objects;
        // Sorting a copy leaves objects in its collected order. Pointers are compared, so two
        // different handles to one object also count as duplicates.
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
    }
    return WaitForObjects(objects, waitAll != FALSE, milliseconds);
}

DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, BOOL) {
    return WaitForMultipleObjects(count, handles, waitAll, milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
    // GetCurrentProcess hands out a constant rather than an inserted handle, so there is nothing
    // to remove.
    if (handle == kCurrentThreadPseudoHandle || handle == kCurrentProcessPseudoHandle) return TRUE;
    return RemoveHandle(handle) ? TRUE : FALSE;
}

HANDLE GetCurrentProcess() { return kCurrentProcessPseudoHandle; }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD, BOOL,
                     DWORD options) {
    if (sourceProcess != kCurrentProcessPseudoHandle || targetProcess != kCurrentProcessPseudoHandle || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = LookupHandle(source);
    if (!object) return FALSE;
    *target = InsertHandle(std::move(object));
    // The new handle already shares the object, so closing the source does not end its life.
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    if (milliseconds == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD SleepEx(DWORD milliseconds, BOOL) {
    Sleep(milliseconds);
    return 0;
}

ULONGLONG GetTickCount64() {
    timespec now{};
    // The monotonic clock does not jump when the wall clock is set. 12 s and 345678901 ns give
    // 12345.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

// Keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return TRUE;
}

// One tick is a nanosecond; this must match the unit QueryPerformanceCounter counts in.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = 1000000000;
    return TRUE;
}
