/*
 * Checks how IdleOwner walks its idlers: their order, duplicates, the combined result and changes
 * made in mid-walk. Recorders append their ids to a shared log, so each expected vector shows who
 * ran and when.
 */
#include "clientbase/appbase/idle_owner.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace mv::client {
namespace {

struct Recorder : IdleOwner::Idler {
    Recorder(std::vector<int>& log, int id, bool more) : log(log), id(id), more(more) {}
    bool OnIdle() override {
        log.push_back(id);
        // Runs after the id is logged, so an idler that removes itself still shows up in that
        // walk.
        if (action) action();
        return more;
    }
    std::vector<int>& log;
    int id;
    bool more;
    std::function<void()> action;
};

TEST(IdleOwnerTest, EveryIdlerRunsAndAnyWantingMoreCounts) {
    IdleOwner owner;
    std::vector<int> log;
    Recorder quiet(log, 1, false), busy(log, 2, true);
    owner.AddIdler(&quiet);
    owner.AddIdler(&busy);
    // One idler asking for more is enough: false and true give true. With the busy one removed,
    // the result drops to false.
    EXPECT_TRUE(owner.RunIdlers());
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    owner.RemoveIdler(&busy);
    EXPECT_FALSE(owner.RunIdlers());
    owner.RemoveAllIdlers();
    log.clear();
    EXPECT_FALSE(owner.RunIdlers());
    EXPECT_TRUE(log.empty());
}

TEST(IdleOwnerTest, AddedTwiceRunsTwiceAndRemoveTakesTheFirst) {
    IdleOwner owner;
    std::vector<int> log;
    Recorder a(log, 1, false), b(log, 2, false);
    owner.AddIdler(&a);
    owner.AddIdler(&b);
    owner.AddIdler(&a);
    owner.RunIdlers();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
    log.clear();
    // Takes out one entry, the earliest: 1, 2, 1 becomes 2, 1 and not 1, 2.
    owner.RemoveIdler(&a);
    owner.RunIdlers();
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

// Idlers that change the list while it is walked: a removed one is not
// called any more, an added one waits for the next walk.
TEST(IdleOwnerTest, ChangesDuringTheWalk) {
    IdleOwner owner;
    std::vector<int> log;
    Recorder first(log, 1, false), second(log, 2, false), third(log, 3, false), added(log, 4, false);
    first.action = [&] {
        owner.RemoveIdler(&second);
        owner.AddIdler(&added);
    };
    third.action = [&] { owner.RemoveIdler(&third); };
    owner.AddIdler(&first);
    owner.AddIdler(&second);
    owner.AddIdler(&third);
    owner.RunIdlers();
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    log.clear();
    // Without this the second walk would add idler 4 again.
    first.action = nullptr;
    owner.RunIdlers();
    EXPECT_EQ(log, (std::vector<int>{1, 4}));
}

}  // namespace
}  // namespace mv::client
