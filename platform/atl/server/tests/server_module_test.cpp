/*
 * Checks the server module's lock count: when the OnLastUnlock hook runs, that threads locking at
 * once do not set it off early, and which module a ServerLock finds. CountingModule replaces the
 * hook with a counter.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atl/server/server_module.h"

namespace mv::atl {
namespace {

class CountingModule : public ServerModule {
public:
    // Atomic because the hook runs on whichever thread makes the last Unlock.
    std::atomic<int> last_unlocks{0};

protected:
    void OnLastUnlock() override { ++last_unlocks; }
};

TEST(ServerModuleTest, HookRunsEachTimeTheCountReturnsToZero) {
    CountingModule module;
    struct Step {
        bool lock;
        LONG count;
        int last_unlocks;
    };
    // Each step gives the action, then the count and the hook total expected after it. The hook
    // runs only on a fall to 0, so going from 2 to 1 leaves the total alone.
    const Step steps[] = {
        {true, 1, 0}, {true, 2, 0}, {false, 1, 0}, {false, 0, 1},  // the first holder leaves
        {true, 1, 1}, {false, 0, 2},                               // a later one comes and goes
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.count, s.lock ? module.Lock() : module.Unlock());
        EXPECT_EQ(s.count, module.LockCount());
        EXPECT_EQ(s.last_unlocks, module.last_unlocks.load());
    }
}

TEST(ServerModuleTest, ConcurrentHoldersNeverReachZeroWhileOneRemains) {
    CountingModule module;
    // This lock is held throughout, so with 8 threads the count moves between 1 and 9 and cannot
    // touch 0.
    module.Lock();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&module] {
            for (int i = 0; i < 10000; ++i) {
                module.Lock();
                module.Unlock();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, module.last_unlocks.load());
    EXPECT_EQ(0, module.Unlock());
    EXPECT_EQ(1, module.last_unlocks.load());
}

TEST(ServerModuleTest, FirstModuleIsTheProcessModuleUntilDestroyed) {
    // Holds only if no other module is alive in the process at this point.
    EXPECT_EQ(nullptr, ServerModule::Current());
    {
        CountingModule first;
        // Made while first is current, so it does not take over, and the ServerLock below leaves
        // its count at 0.
        CountingModule second;
        EXPECT_EQ(&first, ServerModule::Current());
        {
            ServerLock lock;
            EXPECT_EQ(1, first.LockCount());
            EXPECT_EQ(0, second.LockCount());
        }
        EXPECT_EQ(0, first.LockCount());
        EXPECT_EQ(1, first.last_unlocks.load());
    }
    EXPECT_EQ(nullptr, ServerModule::Current());
    ServerLock without_module;  // holds nothing, harms nothing
}

}  // namespace
}  // namespace mv::atl
