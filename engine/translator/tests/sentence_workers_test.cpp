/*
 * Checks that ForEachOnSentenceWorkers runs the task once for each index below the count and
 * returns only after those runs have finished. The first test calls it from one thread with
 * several batch sizes, the second from twelve threads at once.
 */
#include "engine/translator/sentence_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace mv::testing {
namespace {

TEST(SentenceWorkersTest, EveryIndexRunsOnceAndAllHaveRunOnReturn) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{16}, std::size_t{200}}) {
        SCOPED_TRACE(count);
        // Atomic because tasks of one batch may run on different threads. The counts are read as
        // soon as the call returns, so a task still pending then would show as 0.
        std::vector<std::atomic<int>> runs(count);
        ForEachOnSentenceWorkers(count, [&](std::size_t i) {
            // Uneven tasks, so that the threads take turns.
            if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++runs[i];
        });
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(1, runs[i].load()) << i;
    }
}

TEST(SentenceWorkersTest, CallersOnManyThreadsAtOnceEachGetTheirOwnBatchDone) {
    // More callers than workers: each finishes, working on its batch itself
    // while the workers are busy with the others'.
    constexpr int kCallers = 12;
    constexpr std::size_t kTasks = 40;
    std::vector<std::vector<int>> done(kCallers, std::vector<int>(kTasks, 0));
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            for (int round = 0; round < 5; ++round) {
                ForEachOnSentenceWorkers(kTasks, [&](std::size_t i) {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                    // A plain int is enough: each caller has its own row, each index its own
                    // element, and a caller's next round starts only after the previous call
                    // returned. Five rounds therefore leave 5.
                    ++done[static_cast<std::size_t>(c)][i];
                });
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    for (int c = 0; c < kCallers; ++c) {
        for (std::size_t i = 0; i < kTasks; ++i) EXPECT_EQ(5, done[static_cast<std::size_t>(c)][i]) << c << " " << i;
    }
}

}  // namespace
}  // namespace mv::testing
