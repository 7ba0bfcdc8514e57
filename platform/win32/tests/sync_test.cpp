/*
 * Checks the waiting and locking part of the Win32 layer, from events within one thread up to
 * mutexes shared between processes. A test usually puts an object into a known state and judges it
 * by what a wait returns. A wait with timeout 0 serves as a probe, but a successful one also takes
 * an auto-reset event, a mutex or one semaphore count, which later steps must allow for. The
 * second party is a thread or a forked child that takes turns with the parent over pipes. Thread
 * bodies borrow the test's local variables, so a test must see its threads finish before it
 * returns.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/sync.h"
#include "platform/win32/threads.h"

namespace {

// Runs `body` on a thread started through the layer and returns its handle.
template <class F>
HANDLE Start(F body) {
    // The body is moved to the heap because the new thread may still need it after Start has
    // returned. The thread takes ownership and deletes it when the body is done.
    auto* owned = new F(std::move(body));
    // CreateThread wants a plain function pointer, which only a lambda without captures converts
    // to, so the body travels as the void pointer argument.
    return CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        std::unique_ptr<F> f(static_cast<F*>(p));
        (*f)();
        return 0;
    }, owned, 0, nullptr);
}

TEST(Events, AutoResetEventWakesExactlyOneOfTwoWaiters) {
    // The two flags are manual reset and initial state, so this event resets itself and starts
    // unset.
    mv::UniqueHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    // Counts the waiters that got through, so that the main thread can wait for one of them with a
    // time limit.
    mv::UniqueHandle woken(CreateSemaphoreA(nullptr, 0, 2, nullptr));
    std::atomic<int> count{0};
    auto waiter = [&] {
        ASSERT_EQ(WaitForSingleObject(event.get(), INFINITE), WAIT_OBJECT_0);
        // Counting before the release makes the new value visible to the main thread once it has
        // taken the semaphore.
        ++count;
        ReleaseSemaphore(woken.get(), 1, nullptr);
    };
    mv::UniqueHandle first(Start(waiter));
    mv::UniqueHandle second(Start(waiter));

    ASSERT_TRUE(SetEvent(event.get()));
    ASSERT_EQ(WaitForSingleObject(woken.get(), 5000), WAIT_OBJECT_0);
    // A second post within these 50 ms would mean that one SetEvent had released both waiters.
    EXPECT_EQ(WaitForSingleObject(woken.get(), 50), WAIT_TIMEOUT);
    EXPECT_EQ(count.load(), 1);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT) << "the woken waiter reset the event";

    // Frees the waiter that is left. A thread handle becomes signalled when its thread ends, so
    // the wait below also makes sure that neither thread still uses the locals.
    ASSERT_TRUE(SetEvent(event.get()));
    const HANDLE both[] = {first.get(), second.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(count.load(), 2);
}

TEST(Events, ManualResetEventReleasesEveryWaiterAndStaysSet) {
    mv::UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::vector<mv::UniqueHandle> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back(Start([&] { WaitForSingleObject(event.get(), INFINITE); }));
    // A thread that starts its wait only after this call still gets through, because the event
    // stays set until it is reset.
    SetEvent(event.get());
    std::vector<HANDLE> handles;
    for (auto& t : threads) handles.push_back(t.get());
    EXPECT_EQ(WaitForMultipleObjects(3, handles.data(), TRUE, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
    ResetEvent(event.get());
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
}

TEST(Events, NamedEventIsSharedWithinTheProcess) {
    mv::UniqueHandle a(CreateEventA(nullptr, TRUE, FALSE, "shared-event"));
    // Success has to clear the last error too, since this code is how a caller tells a new named
    // object from an existing one; the handle is valid in both cases.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    mv::UniqueHandle b(CreateEventW(nullptr, TRUE, FALSE, u"shared-event"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    mv::UniqueHandle c(OpenEventA(EVENT_ALL_ACCESS, FALSE, "shared-event"));
    ASSERT_TRUE(c);
    // Set through one handle and seen through another, which shows that the handles lead to one
    // object.
    SetEvent(c.get());
    EXPECT_EQ(WaitForSingleObject(a.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "no-such-event"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

struct WaitAnyCase {
    std::vector<int> signalled;
    DWORD expected;
};

void PrintTo(const WaitAnyCase& c, std::ostream* os) {
    *os << "signalled:";
    for (int i : c.signalled) *os << ' ' << i;
}

class WaitAny : public ::testing::TestWithParam<WaitAnyCase> {};

TEST_P(WaitAny, ReturnsTheLowestSignalledIndex) {
    // Owns the events, while the second vector holds the bare handles that the wait needs as an
    // array.
    std::vector<mv::UniqueHandle> events;
    std::vector<HANDLE> handles;
    for (int i = 0; i < 4; ++i) {
        events.emplace_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        handles.push_back(events.back().get());
    }
    for (int i : GetParam().signalled) SetEvent(handles[static_cast<std::size_t>(i)]);
    EXPECT_EQ(WaitForMultipleObjects(4, handles.data(), FALSE, 0), GetParam().expected);
}

// The position in the array decides, not the order of signalling: in {3, 1} event 3 is set first,
// yet the result is index 1. With nothing set, the zero timeout ends the wait at once.
INSTANTIATE_TEST_SUITE_P(Cases, WaitAny,
                         ::testing::Values(WaitAnyCase{{}, WAIT_TIMEOUT}, WaitAnyCase{{0}, WAIT_OBJECT_0},
                                           WaitAnyCase{{2}, WAIT_OBJECT_0 + 2}, WaitAnyCase{{3, 1}, WAIT_OBJECT_0 + 1},
                                           WaitAnyCase{{3}, WAIT_OBJECT_0 + 3}));

TEST(WaitForMultipleObjects, WakesWithTheIndexOfAnObjectSignalledLater) {
    mv::UniqueHandle a(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    mv::UniqueHandle b(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    const HANDLE handles[] = {a.get(), b.get()};
    std::thread setter([&] {
        // The pause makes it likely that the main thread is already waiting, but the result is the
        // same if it is not.
        Sleep(20);
        SetEvent(b.get());
    });
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 5000), WAIT_OBJECT_0 + 1);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(b.get(), 0), WAIT_TIMEOUT) << "the auto-reset event was consumed";
}

TEST(WaitForMultipleObjects, WaitAllTakesNothingUntilEveryObjectIsSignalled) {
    mv::UniqueHandle a(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    mv::UniqueHandle b(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    const HANDLE handles[] = {a.get(), b.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 20), WAIT_TIMEOUT);
    // This probe takes the auto-reset event, so a has to be set again before the next wait for
    // both.
    EXPECT_EQ(WaitForSingleObject(a.get(), 0), WAIT_OBJECT_0) << "a stayed signalled during the failed wait";
    SetEvent(a.get());
    SetEvent(b.get());
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_OBJECT_0);
    // The wait for both reset the two events together, so a wait for either now finds nothing.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_TIMEOUT);
}

TEST(WaitForMultipleObjects, TimesOutAfterRoughlyTheGivenTime) {
    mv::UniqueHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(event.get(), 30), WAIT_TIMEOUT);
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x0000000E
    // it gives 30. The limit of 29 leaves one millisecond for rounding.
    EXPECT_GE(GetTickCount() - start, 29u);
}

TEST(WaitForMultipleObjects, RejectsBadArguments) {
    mv::UniqueHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    // The handle itself is valid; it is the repetition in a wait for all that is refused.
    const HANDLE twice[] = {event.get(), event.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
    const HANDLE bogus[] = {reinterpret_cast<HANDLE>(0x1234)};
    EXPECT_EQ(WaitForMultipleObjects(1, bogus, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Handles, ClosingAHandleAnotherThreadWaitsOnLeavesTheWaitIntact) {
    // A waiter that starts late sees the closed handle (WAIT_FAILED) and the
    // round is tried again; one that waits already is woken through a second
    // handle to the same object.
    bool waitedThroughTheClose = false;
    for (int round = 0; round < 20 && !waitedThroughTheClose; ++round) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HANDLE other = nullptr;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &other, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        // The starting value equals WAIT_OBJECT_0, so the result says nothing until the waiter has
        // been joined.
        std::atomic<DWORD> result{0};
        std::thread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
        // Usually long enough for the waiter to begin its wait, but not certain, which is why
        // there are up to 20 rounds.
        Sleep(5);
        EXPECT_TRUE(CloseHandle(event));
        SetEvent(other);
        waiter.join();
        ASSERT_TRUE(result == WAIT_OBJECT_0 || result == WAIT_FAILED) << result;
        waitedThroughTheClose = result == WAIT_OBJECT_0;
        CloseHandle(other);
    }
    EXPECT_TRUE(waitedThroughTheClose);
}

TEST(Handles, ClosedHandlesAreRejected) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    // No handle is made between the two closes, so the value cannot have passed to another object.
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
}

TEST(Handles, DuplicateKeepsTheObjectAliveAfterTheOriginalCloses) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    CloseHandle(event);
    EXPECT_TRUE(SetEvent(copy));
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    CloseHandle(copy);
}

TEST(Mutexes, AreRecursiveAndOnlyTheOwnerReleases) {
    // Created as owned, which counts as one acquisition; the wait below adds a second. So two
    // releases succeed and a third fails.
    mv::UniqueHandle mutex(CreateMutexA(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
    // The probe needs another thread, because a wait by the owner would succeed and only raise the
    // count.
    std::thread other([&] {
        EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_TIMEOUT);
        EXPECT_FALSE(ReleaseMutex(mutex.get()));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    });
    other.join();
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
    std::thread stillOwned([&] { EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_TIMEOUT); });
    stillOwned.join();
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
    EXPECT_FALSE(ReleaseMutex(mutex.get()));
    std::thread free([&] {
        EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
        // Ending the thread without this release would leave the mutex abandoned.
        ReleaseMutex(mutex.get());
    });
    free.join();
}

TEST(Mutexes, OwnerThreadEndingAbandonsTheMutex) {
    mv::UniqueHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    std::thread owner([&] { ASSERT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0); });
    // The join makes sure that the owner has ended, still holding the mutex, before the wait
    // below.
    owner.join();
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 1000), WAIT_ABANDONED);
    // WAIT_ABANDONED still grants ownership, so the mutex has to be released as after a normal
    // wait.
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0) << "abandonment is reported once";
    ReleaseMutex(mutex.get());
}

TEST(Mutexes, WaitAllWithAnAbandonedMutexReportsItsIndex) {
    mv::UniqueHandle event(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    mv::UniqueHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    std::thread owner([&] { WaitForSingleObject(mutex.get(), 0); });
    owner.join();
    const HANDLE handles[] = {event.get(), mutex.get()};
    // The event at index 0 is set in the normal way, so the result points at index 1, the mutex.
    // The wait has taken the mutex all the same.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 1000), WAIT_ABANDONED_0 + 1);
    ReleaseMutex(mutex.get());
}

// One byte through a pipe, so that parent and child take turns.
void Send(int fd) {
    const char byte = 1;
    ASSERT_EQ(write(fd, &byte, 1), 1);
}
// Blocks until a byte arrives; end of file and errors come back as false. The value of the byte
// does not matter.
bool Receive(int fd) {
    char byte;
    return read(fd, &byte, 1) == 1;
}

TEST(NamedMutexes, OwnershipExistenceAndAbandonmentReachOtherProcesses) {
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path, so it never runs on into the parent's part of
    // the test or the test framework. It reports by pipe and exit status instead of by assertions.
    if (child == 0) {
        // Holds the mutex, then ends without releasing it.
        HANDLE mutex = CreateMutexA(nullptr, TRUE, "Global\\test-engine");
        // ERROR_SUCCESS shows that the child made the mutex itself and so owns it. The error must
        // be read before another call can change it.
        const bool ok = mutex && GetLastError() == ERROR_SUCCESS;
        const char byte = ok ? 1 : 0;
        if (write(toParent[1], &byte, 1) != 1) _exit(2);
        Receive(toChild[0]);
        _exit(ok ? 0 : 1);
    }
    char created = 0;
    // Read directly instead of through Receive, because here the value counts: 0 means that the
    // child failed to create the mutex.
    ASSERT_EQ(read(toParent[0], &created, 1), 1);
    ASSERT_EQ(created, 1);

    mv::UniqueHandle opened(OpenMutexA(SYNCHRONIZE, FALSE, "test-engine"));
    ASSERT_TRUE(opened) << "the child's mutex exists";
    EXPECT_EQ(WaitForSingleObject(opened.get(), 0), WAIT_TIMEOUT) << "the child owns it";
    mv::UniqueHandle created2(CreateMutexA(nullptr, TRUE, "test-engine"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Mutexes are recursive, so this wait would succeed if the call above had made this thread the
    // owner.
    EXPECT_EQ(WaitForSingleObject(opened.get(), 0), WAIT_TIMEOUT) << "initial ownership of an existing mutex is not granted";

    Send(toChild[1]);
    int status = 0;
    // Once the child has been reaped it has surely ended, so the wait below must find the mutex
    // abandoned.
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(WaitForSingleObject(opened.get(), 5000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(opened.get()));
    // The name lives as long as some process has a handle open. The child's went when it ended, so
    // both of the parent's must go before the lookup can fail.
    opened.reset();
    created2.reset();
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "test-engine"), nullptr) << "no process holds it any more";
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(NamedMutexes, AWaiterInAnotherProcessGetsTheMutexWhenReleased) {
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE mutex = CreateMutexA(nullptr, TRUE, "handover");
        if (!mutex || write(toParent[1], "1", 1) != 1) _exit(1);
        // Two bytes steer the child: the first makes it release the mutex, the second lets it
        // exit.
        Receive(toChild[0]);
        const bool released = ReleaseMutex(mutex);
        Receive(toChild[0]);  // keep the mutex open until the parent is done
        _exit(released ? 0 : 1);
    }
    ASSERT_TRUE(Receive(toParent[0]));
    mv::UniqueHandle mutex(OpenMutexA(SYNCHRONIZE, FALSE, "handover"));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_TIMEOUT);
    Send(toChild[1]);
    // WAIT_OBJECT_0 instead of WAIT_ABANDONED shows a real release by a child that is still
    // running.
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
    Send(toChild[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Semaphores, CountDownAndRefuseToExceedTheirMaximum) {
    // Starts at 2 with a maximum of 3, so two waits succeed and the third finds the count at 0.
    mv::UniqueHandle semaphore(CreateSemaphoreA(nullptr, 2, 3, nullptr));
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // Adding 3 to 0 reaches the maximum exactly, and the count before the call comes back through
    // the pointer. One more would make 4 and is refused.
    EXPECT_TRUE(ReleaseSemaphore(semaphore.get(), 3, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore.get(), 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
}

TEST(CriticalSections, AreRecursiveAndExcludeOtherThreads) {
    mv::CriticalSection section;
    mv::CriticalSectionHolder outer(section);
    {
        mv::CriticalSectionHolder inner(section);
        // Only another thread can show the exclusion, as the holder could enter again.
        std::thread other([&] { EXPECT_FALSE(section.TryEnter()); });
        other.join();
    }
    // The inner holder has given back one level only, so the outer one must still keep other
    // threads out.
    std::thread stillHeld([&] { EXPECT_FALSE(section.TryEnter()); });
    stillHeld.join();
}

TEST(Interlocked, IncrementsFromManyThreadsAreNotLost) {
    LONG counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
        });
    for (auto& t : threads) t.join();
    // Four threads add 10000 each to a plain LONG; a lost update would leave less than 40000. The
    // joins come first so that the value is final.
    EXPECT_EQ(counter, 40000);
    // The new value comes before the expected one, and the old value is returned. Here 40000
    // matches and 7 is stored; in the next call 7 does not match, so 9 is not stored.
    EXPECT_EQ(InterlockedCompareExchange(&counter, 7, 40000), 40000);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 40000), 7);
    EXPECT_EQ(InterlockedExchange(&counter, 1), 7);
    // Unlike the exchanges, a decrement returns the new value: 1 becomes 0.
    EXPECT_EQ(InterlockedDecrement(&counter), 0);
}

}  // namespace
