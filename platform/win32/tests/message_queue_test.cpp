/*
 * Tests thread message queues, timers, combined waits and messages to windows. Most tests post
 * from one thread and receive on another, or use the test thread's own queue directly. That queue
 * is shared by the tests that run on the same thread, so each one takes out what it put in, and a
 * leftover message would disturb the next. Events, joins and short sleeps set the order in which
 * the threads act.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace {

// Makes the calling thread's queue exist.
void EnsureQueue() {
    MSG message;
    // A first look at the messages creates the queue, and PM_NOREMOVE leaves any message in place.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

TEST(MessageQueue, MessagesFromAnotherThreadArriveInOrderAndQuitEndsTheLoop) {
    EnsureQueue();
    const DWORD main = GetCurrentThreadId();
    std::thread poster([main] {
        // Number, wParam and lParam all follow i, so a lost, repeated or reordered message shows
        // at once. The negative lParam checks that the sign survives.
        for (UINT i = 0; i < 100; ++i) ASSERT_TRUE(PostThreadMessageA(main, WM_USER + i, i, -static_cast<LPARAM>(i)));
        ASSERT_TRUE(PostThreadMessageA(main, WM_QUIT, 3, 0));
        PostThreadMessageA(main, WM_USER + 500, 0, 0);
    });
    MSG message;
    UINT expected = 0;
    BOOL result;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; testing for > 0 ends the loop on both.
    while ((result = GetMessageA(&message, nullptr, 0, 0)) > 0) {
        ASSERT_EQ(message.message, WM_USER + expected);
        ASSERT_EQ(message.wParam, expected);
        ASSERT_EQ(message.lParam, -static_cast<LPARAM>(expected));
        ASSERT_EQ(message.hwnd, nullptr);
        ++expected;
    }
    poster.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_EQ(expected, 100u);
    // The posted WM_QUIT took its turn in the queue, so the message sent after it is still there
    // and is removed here.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "messages after the quit stay queued";
    EXPECT_EQ(message.message, WM_USER + 500);
}

TEST(MessageQueue, PostingToAThreadWithoutAQueueFails) {
    // The worker blocks on this event and makes no message call, so it stays alive without a
    // queue.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    std::atomic<bool> started{false};
    std::thread worker([&] {
        // Stored before started is set, so the test thread reads a finished value once it sees the
        // flag.
        id = GetCurrentThreadId();
        started = true;
        WaitForSingleObject(release, INFINITE);
    });
    while (!started) Sleep(1);
    EXPECT_FALSE(PostThreadMessageA(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    SetEvent(release);
    worker.join();
    CloseHandle(release);
    EXPECT_FALSE(PostThreadMessageA(id, WM_USER, 0, 0)) << "nor to a thread that has ended";
}

TEST(MessageQueue, PostQuitMessageComesAfterPostedMessages) {
    // The quit request is made first but handed out last, once no posted message remains.
    // GetMessageA then returns FALSE with the exit code in wParam.
    PostQuitMessage(9);
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 0, 0));
    MSG message;
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, WM_USER + 1);
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.wParam, 9u);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

// A range of 0 to 0 means no filter. message is compared only when found is true, and leftAfter
// counts what remains of the three posted messages.
struct PeekCase {
    UINT min, max, remove;
    bool found;
    UINT message;
    int leftAfter;
};

void PrintTo(const PeekCase& c, std::ostream* os) {
    *os << std::hex << "filter " << c.min << "-" << c.max << (c.remove ? " remove" : " keep");
}

class Peek : public ::testing::TestWithParam<PeekCase> {};

TEST_P(Peek, FiltersAndRemovesAsAsked) {
    const auto& c = GetParam();
    for (UINT m : {WM_USER + 1, WM_USER + 5, WM_APP}) PostMessageA(nullptr, m, 0, 0);
    MSG message{};
    EXPECT_EQ(PeekMessageA(&message, nullptr, c.min, c.max, c.remove) != FALSE, c.found);
    if (c.found) {
        EXPECT_EQ(message.message, c.message);
    }
    // Counts the rest and also empties the queue for the next case.
    int left = 0;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ++left;
    EXPECT_EQ(left, c.leftAfter);
}

// The range WM_USER + 2 to WM_USER + 9 skips the first message and takes the second, leaving two.
// When nothing matches, all three stay even with PM_REMOVE.
INSTANTIATE_TEST_SUITE_P(Cases, Peek,
                         ::testing::Values(PeekCase{0, 0, PM_NOREMOVE, true, WM_USER + 1, 3},
                                           PeekCase{0, 0, PM_REMOVE, true, WM_USER + 1, 2},
                                           PeekCase{WM_USER + 2, WM_USER + 9, PM_REMOVE, true, WM_USER + 5, 2},
                                           PeekCase{WM_APP, WM_APP, PM_REMOVE, true, WM_APP, 2},
                                           PeekCase{WM_TIMER, WM_TIMER, PM_REMOVE, false, 0, 3}));

// The timer procedure has no context argument, so it counts here.
std::atomic<int> g_timerCalls{0};
void CountTimer(HWND, UINT message, UINT_PTR, DWORD) {
    if (message == WM_TIMER) ++g_timerCalls;
}

TEST(Timers, ThreadTimerDeliversWmTimerAndCallsItsProcedureUntilKilled) {
    g_timerCalls = 0;
    // With no window the id passed in is ignored, and the one returned identifies the timer in
    // wParam and KillTimer.
    const UINT_PTR id = SetTimer(nullptr, 0, 10, CountTimer);
    ASSERT_NE(id, 0u);
    MSG message;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
        EXPECT_EQ(message.message, WM_TIMER);
        EXPECT_EQ(message.wParam, id);
        // Receiving WM_TIMER does not run the procedure; the dispatch does, once for each message.
        DispatchMessageA(&message);
    }
    EXPECT_EQ(g_timerCalls.load(), 2);
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_FALSE(KillTimer(nullptr, id));
    // Waits over several 10 ms periods, so a timer that was still running would have ended the
    // wait.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST(Timers, PostedMessagesComeBeforeADueTimer) {
    const UINT_PTR id = SetTimer(nullptr, 0, 10, nullptr);
    // Lets the timer fall due before the post. The posted message still comes out first, because
    // timer messages are produced only when nothing posted is waiting.
    Sleep(20);
    PostMessageA(nullptr, WM_USER, 0, 0);
    MSG message;
    GetMessageA(&message, nullptr, 0, 0);
    EXPECT_EQ(message.message, WM_USER);
    GetMessageA(&message, nullptr, 0, 0);
    EXPECT_EQ(message.message, WM_TIMER);
    KillTimer(nullptr, id);
}

TEST(MsgWait, ReturnsForTheObjectForAMessageOrAfterTheTimeLimit) {
    EnsureQueue();
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);

    const DWORD main = GetCurrentThreadId();
    std::thread poster([main] {
        Sleep(10);
        PostThreadMessageA(main, WM_USER, 0, 0);
    });
    // With one handle, WAIT_OBJECT_0 + 1 stands for input, the index just after the last handle.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    poster.join();
    // The posted message is still queued, but QS_TIMER does not ask for it.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_TIMER), WAIT_TIMEOUT)
        << "input outside the wake mask does not end the wait";
    MSG message;
    // Taken out now, or it would end the next wait in place of the event.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));

    std::thread setter([event] {
        Sleep(10);
        SetEvent(event);
    });
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 5000, QS_ALLINPUT, 0), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(event);
}

// A stand-in for the window layer: one window, owned by a worker thread.
HWND const kWindow = reinterpret_cast<HWND>(0x5000);
// Filled in by the owner thread once it has a queue; 0 means that the window has no owner yet.
std::atomic<DWORD> g_windowOwner{0};
std::atomic<DWORD> g_procedureThread{0};

DWORD WindowThread(HWND window) { return window == kWindow ? g_windowOwner.load() : 0; }
// Doubling wParam gives SendMessageA a result to check, and WM_CLOSE ends the message loop of the
// owner thread.
LRESULT WindowProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
    g_procedureThread = GetCurrentThreadId();
    if (message == WM_CLOSE) PostQuitMessage(0);
    return static_cast<LRESULT>(wParam * 2);
}

TEST(WindowMessages, SendRunsTheProcedureOnTheOwnerThreadAndPostReachesItsQueue) {
    mv::win32::InstallWindowHooks({WindowThread, WindowProcedure});
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([ready] {
        // The queue must exist before ready is set, since posting to a thread without one fails.
        EnsureQueue();
        g_windowOwner = GetCurrentThreadId();
        SetEvent(ready);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    });
    WaitForSingleObject(ready, INFINITE);
    // Returns once the procedure has run, so the thread id it recorded can be read right after.
    EXPECT_EQ(SendMessageA(kWindow, WM_USER, 21, 0), 42);
    EXPECT_EQ(g_procedureThread.load(), g_windowOwner.load());
    EXPECT_TRUE(PostMessageA(kWindow, WM_CLOSE, 0, 0));
    owner.join();
    // WindowThread knows no owner for this handle and answers 0, which makes the post fail.
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x6000), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // Removed after the owner thread has ended, so no dispatch can still need the hooks.
    mv::win32::InstallWindowHooks({});
    CloseHandle(ready);
}

}  // namespace
