#include "examples/engine/shutdown_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace mv::examples {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The monitor with a 20 ms step over a lock count the test sets.
struct Monitored {
    std::atomic<long> locks{0};
    std::atomic<int> shutdowns{0};
    std::atomic<Clock::rep> shutdownAt{0};
    ShutdownMonitor monitor{[this] { return locks.load(); },
                            [this] {
                                shutdownAt = Clock::now().time_since_epoch().count();
                                ++shutdowns;
                            },
                            20ms};

    bool WaitForShutdown(std::chrono::milliseconds limit = 5s) {
        const auto end = Clock::now() + limit;
        while (shutdowns == 0 && Clock::now() < end) std::this_thread::sleep_for(1ms);
        return shutdowns == 1;
    }
};

TEST(ShutdownMonitor, EndsAStepAfterTheLastSignalWithNoLocks) {
    Monitored m;
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(m.shutdowns, 0);  // nothing before the first signal
    const auto start = Clock::now();
    m.monitor.Signal();
    ASSERT_TRUE(m.WaitForShutdown());
    EXPECT_GE(Clock::time_point(Clock::duration(m.shutdownAt.load())) - start, 20ms);
    EXPECT_TRUE(m.monitor.ShutDown());
}

TEST(ShutdownMonitor, SignalsThatKeepComingPutTheEndOff) {
    Monitored m;
    // A busy machine may hold this thread back for more than a step: then the
    // monitor rightly ends early and the later signals come too late to count.
    // A signal counts when the monitor had not yet decided after it; the
    // first always does, as nothing is decided before a signal.
    Clock::time_point last;
    for (int i = 0; i < 10; ++i) {
        const Clock::time_point before = Clock::now();
        m.monitor.Signal();
        if (i == 0 || !m.monitor.ShutDown()) last = before;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(m.WaitForShutdown());
    EXPECT_GE(Clock::time_point(Clock::duration(m.shutdownAt.load())) - last, 20ms);
}

TEST(ShutdownMonitor, ANewLockKeepsTheServerUntilTheNextLastUnlock) {
    Monitored m;
    // An object made within the step; taken before the signal, so that a
    // busy machine cannot let the step end before it is there.
    m.locks = 1;
    m.monitor.Signal();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m.shutdowns, 0);
    m.locks = 0;
    m.monitor.Signal();
    EXPECT_TRUE(m.WaitForShutdown());
}

TEST(ShutdownMonitor, DestroyingItStopsTheThreadWithoutShuttingDown) {
    std::atomic<int> shutdowns{0};
    {
        ShutdownMonitor monitor([] { return 0L; }, [&shutdowns] { ++shutdowns; }, 10s);
        monitor.Signal();
    }
    EXPECT_EQ(shutdowns, 0);
}

}  // namespace
}  // namespace mv::examples
