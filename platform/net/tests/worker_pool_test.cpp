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
    std::atomic<int> done{0};
    {
        WorkerPool pool(5000);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 4; ++i) {
                pool.Run([&] {
                    std::this_thread::sleep_for(20ms);
                    std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                    ++done;
                });
            }
            while (done < (round + 1) * 4) std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(5ms);
        }
        // Four at a time ran side by side; later rounds reused them.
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
