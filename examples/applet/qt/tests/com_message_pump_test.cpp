/*
 * Checks that the COM message pump turns only when thread messages arrive, takes a burst in one
 * turn, ends Qt's loop on a WM_QUIT from another thread, and stops once destroyed. The tests post
 * to a thread's queue, spin Qt's loop, then look at Turns() or at what is left in the queue.
 */
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "examples/applet/qt/com_message_pump.h"
#include "examples/applet/qt/tests/qt_test_application.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace mv::applet {
namespace {

constexpr UINT kProbe = WM_APP + 7;

class ComMessagePumpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::EnsureQApplication(); }

    static void SpinQt(int rounds) { testing::SpinEventLoop(rounds); }

    // Counts by removing, so a probe left by one test cannot be counted in the next.
    static int ProbesWaiting() {
        int count = 0;
        MSG message;
        while (PeekMessageA(&message, nullptr, kProbe, kProbe, PM_REMOVE)) ++count;
        return count;
    }
};

TEST_F(ComMessagePumpTest, DoesNotRunWhileNothingArrives) {
    ComMessagePump pump;
    SpinQt(50);
    const int afterStart = pump.Turns();
    EXPECT_LE(afterStart, 1);  // the one turn for what came before it
    SpinQt(200);
    EXPECT_EQ(pump.Turns(), afterStart);
}

TEST_F(ComMessagePumpTest, ManyPostsAreDispatchedInFewTurns) {
    ComMessagePump pump;
    SpinQt(5);
    const int before = pump.Turns();
    // All ten are queued before Qt's loop spins again, so the pump meets them together and one
    // turn has to be enough.
    for (int i = 0; i < 10; ++i) PostThreadMessageA(GetCurrentThreadId(), kProbe, 0, 0);
    SpinQt(20);
    EXPECT_EQ(ProbesWaiting(), 0) << "posted messages left in the queue";
    EXPECT_EQ(pump.Turns(), before + 1);
    SpinQt(50);
    EXPECT_EQ(pump.Turns(), before + 1);
}

TEST_F(ComMessagePumpTest, PostFromAnotherThreadWakesTheLoop) {
    ComMessagePump pump;
    const DWORD mainThread = GetCurrentThreadId();
    std::thread poster;
    // Started once the loop runs, so the post finds it waiting.
    QTimer::singleShot(0, [&] { poster = std::thread([mainThread] { PostThreadMessageA(mainThread, WM_QUIT, 42, 0); }); });
    // Nothing but the pump can end this loop.
    const int status = QCoreApplication::exec();
    // A std::thread destroyed while still joinable would terminate the program.
    poster.join();
    EXPECT_EQ(status, 42);
}

TEST_F(ComMessagePumpTest, StopsListeningWhenGone) {
    {
        ComMessagePump pump;
        SpinQt(5);
    }
    PostThreadMessageA(GetCurrentThreadId(), kProbe, 0, 0);
    SpinQt(20);
    EXPECT_EQ(ProbesWaiting(), 1);
}

}  // namespace
}  // namespace mv::applet
