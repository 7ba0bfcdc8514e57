/*
 * Runs real threads through creation, resuming, waiting, ids, exit codes and the per-thread last
 * error. Workers report through atomics, or through plain variables that are read after a wait or
 * join. Short timeouts show that a thread has not ended, and the 5000 ms ones limit how long a
 * failure can hang.
 */
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/sync.h"
#include "platform/win32/threads.h"

namespace {

// Lives on the test's stack, so the thread has to be waited for before the test returns.
struct Probe {
    std::atomic<bool> ran{false};
    std::atomic<DWORD> id{0};
};

DWORD RecordAndReturn(LPVOID parameter) {
    auto* probe = static_cast<Probe*>(parameter);
    probe->id = GetCurrentThreadId();
    probe->ran = true;
    return 42;
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume) {
    Probe probe;
    DWORD id = 0;
    mv::UniqueHandle thread(CreateThread(nullptr, 0, RecordAndReturn, &probe, CREATE_SUSPENDED, &id));
    ASSERT_TRUE(thread);
    EXPECT_NE(id, 0u);
    // A suspended thread has not ended, so its handle must time out rather than signal.
    EXPECT_EQ(WaitForSingleObject(thread.get(), 20), WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran.load());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.get(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    // Resuming returns the count from before the call: 1 here, and 0 further down once the thread
    // has run.
    EXPECT_EQ(ResumeThread(thread.get()), 1u);
    ASSERT_EQ(WaitForSingleObject(thread.get(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran.load());
    EXPECT_EQ(probe.id.load(), id);
    EXPECT_EQ(GetThreadId(thread.get()), id);
    ASSERT_TRUE(GetExitCodeThread(thread.get(), &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(ResumeThread(thread.get()), 0u);
}

TEST(Threads, IdsDifferBetweenThreadsAndProcessIdIsThePid) {
    const DWORD mine = GetCurrentThreadId();
    DWORD other = 0;
    // The join orders the worker's write to the plain variable before the read below.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(Threads, HandleOfTheRunningThreadStaysUnsignalledAndCanBeWaitedForByOthers) {
    mv::UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE copy = nullptr;
    // GetCurrentThread gives a pseudo-handle that stands for whichever thread uses it. Duplicating
    // it yields a real handle that other threads can wait on.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    mv::UniqueHandle self(copy);
    EXPECT_EQ(WaitForSingleObject(self.get(), 0), WAIT_TIMEOUT);

    // A thread that this layer did not start still gets a handle that is
    // signalled when it ends.
    std::atomic<HANDLE> shared{nullptr};
    std::thread worker([&] {
        HANDLE self = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        shared = self;
        // Keeps the worker alive until the event is set; otherwise the zero-timeout check on its
        // handle could find it already ended.
        WaitForSingleObject(release.get(), INFINITE);
    });
    while (!shared.load()) Sleep(1);
    HANDLE foreign = shared.load();
    EXPECT_EQ(WaitForSingleObject(foreign, 0), WAIT_TIMEOUT);
    SetEvent(release.get());
    worker.join();
    EXPECT_EQ(WaitForSingleObject(foreign, 5000), WAIT_OBJECT_0);
    CloseHandle(foreign);
}

TEST(Threads, BeginThreadExPassesTheParameterAndResult) {
    unsigned id = 0;
    // Static, so that the lambda can write it without a capture; a lambda with captures would not
    // convert to the plain function pointer needed here.
    static int seen = 0;
    int five = 5;
    const auto handle = _beginthreadex(nullptr, 0, [](void* p) -> unsigned {
        seen = *static_cast<int*>(p);
        return 7;
    }, &five, 0, &id);
    ASSERT_NE(handle, 0u);
    HANDLE thread = reinterpret_cast<HANDLE>(handle);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(seen, 5);
    CloseHandle(thread);
}

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    std::thread([] {
        // A new thread starts with no error, whatever its creator had set.
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        SetLastError(ERROR_FILE_NOT_FOUND);
    }).join();
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace
