// The end of the session reaches the program on its main thread, from the
// loop, and the watcher gives SIGTERM back when it goes.

#include <signal.h>

#include <thread>

#include <QTest>
#include <QThread>

#include "clientbase/qt/session_end.h"
#include "clientbase/qt/tests/qt_test_support.h"

namespace mv::client::testing {
namespace {

using SessionEndTest = QtTest;

volatile sig_atomic_t earlierHandlerCalls = 0;
void EarlierHandler(int) { earlierHandlerCalls = earlierHandlerCalls + 1; }

TEST_F(SessionEndTest, SigtermAsksOnTheMainThreadFromTheLoopAndIsGivenBackAtTheEnd) {
    struct sigaction earlier = {};
    earlier.sa_handler = EarlierHandler;
    sigemptyset(&earlier.sa_mask);
    struct sigaction saved;
    sigaction(SIGTERM, &earlier, &saved);
    {
        int asked = 0;
        QThread* askedOn = nullptr;
        SessionEndWatcher watcher([&] {
            ++asked;
            askedOn = QThread::currentThread();
            return true;
        });
        // Sent from another thread, as the desktop's signal may land anywhere.
        std::thread([] { kill(getpid(), SIGTERM); }).join();
        EXPECT_EQ(asked, 0) << "nothing runs inside the signal handler";
        EXPECT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 5000));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(askedOn, QThread::currentThread());
        EXPECT_EQ(earlierHandlerCalls, 0);
    }
    raise(SIGTERM);
    EXPECT_EQ(earlierHandlerCalls, 1) << "the earlier action is back";
    sigaction(SIGTERM, &saved, nullptr);
}

}  // namespace
}  // namespace mv::client::testing
