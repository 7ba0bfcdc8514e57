/*
 * Checks that WorkerPool runs tasks side by side, reuses its workers and waits for running tasks
 * when destroyed. Tasks and the test thread meet through atomics and a mutex declared outside the
 * pool's scope, so they outlive the workers, and the checks after that scope run once the
 * destructor has returned.
 */
#include "platform/net/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace mv::net {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPoolTest, TasksRunAtOnceAndWorkersAreKeptForTheNext) {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> started{0};
    std::atomic<int> done{0};
    // Polls for at least five seconds before giving up, so a broken pool fails the test instead of
    // hanging it.
    const auto waitFor = [](const auto& condition) {
        for (int i = 0; i < 5000 && !condition(); ++i) std::this_thread::sleep_for(1ms);
        return condition();
    };
    {
        WorkerPool pool(60000);
        for (int round = 0; round < 3; ++round) {
            // The counters are not reset between rounds, so the targets are 4, 8 and 12.
            const int everyone = (round + 1) * 4;
            for (int i = 0; i < 4; ++i) {
                pool.Run([&, everyone] {
                    // Each task waits for the round's other three: they run side by side.
                    ++started;
                    waitFor([&] { return started.load() >= everyone; });
                    std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                    ++done;
                });
            }
            ASSERT_TRUE(waitFor([&] { return done.load() == everyone; }));
            // A task counts as done before its worker is idle again; without this wait the next
            // round could start a fifth thread.
            ASSERT_TRUE(waitFor([&] { return pool.IdleWorkers() == 4; }));
        }
        // Later rounds reused the first round's four workers.
        EXPECT_EQ(4u, threads.size());
        EXPECT_EQ(4u, pool.Workers());
    }
    EXPECT_EQ(12, done.load());
}

TEST(WorkerPoolTest, IdleWorkersEndAndDestructionWaitsForRunningTasks) {
    std::atomic<bool> finished{false};
    {
        WorkerPool pool(50);
        pool.Run([] {});
        // Allows at least a second for a worker whose idle limit is 50 ms.
        for (int i = 0; i < 200 && pool.Workers() != 0; ++i) std::this_thread::sleep_for(5ms);
        EXPECT_EQ(0u, pool.Workers());
        pool.Run([&] {
            std::this_thread::sleep_for(100ms);
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace mv::net
