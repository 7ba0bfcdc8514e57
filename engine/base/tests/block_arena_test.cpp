/*
 * Exercises BlockArena with element types that reveal when they are built, moved, destroyed or
 * placed in reused memory. Two tests balance a live-object counter against the arena's size, its
 * Clear and its destructor. The last one follows block addresses from a destroyed arena through
 * the shared spare list into a new arena.
 */
#include "engine/base/block_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace mv {
namespace {

// Counts the live objects, so that every object made is destroyed exactly once.
struct Tracked {
    // Shared by the tests that use Tracked, so each has to bring it back to 0 or the counts of the
    // next one would be off.
    static inline int live = 0;
    Tracked() { ++live; }
    Tracked(int v, std::string&& t) : value(v), text(std::move(t)) { ++live; }
    ~Tracked() { --live; }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    int value = 7;
    std::string text = std::string(40, 'x');  // owns memory of its own
};

TEST(BlockArenaTest, ObjectsStayInPlaceAcrossBlocksAndAreDestroyedOnClearAndAtTheEnd) {
    {
        BlockArena<Tracked, 4> arena;
        // The second round builds in places that Clear emptied, where the numbers of the first
        // round would show if construction were skipped.
        for (int round = 0; round < 2; ++round) {
            std::vector<Tracked*> made;
            for (int i = 0; i < 11; ++i) {  // three blocks, the last one partly used
                Tracked* object = arena.Make();
                EXPECT_EQ(object->value, 7) << "a cleared place is made afresh";
                object->value = i;
                made.push_back(object);
            }
            EXPECT_EQ(arena.Size(), 11u);
            EXPECT_EQ(Tracked::live, 11);
            // Read after later blocks were added (4 + 4 + 3 objects), so an arena that moved its
            // objects while growing would fail here.
            for (int i = 0; i < 11; ++i) EXPECT_EQ(made[i]->value, i);
            arena.Clear();
            EXPECT_EQ(arena.Size(), 0u);
            EXPECT_EQ(Tracked::live, 0);
        }
        // Left alive on purpose: the arena's destructor has to destroy these two.
        arena.Make();
        arena.Make();
        EXPECT_EQ(Tracked::live, 2);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(BlockArenaTest, MakeWithArgumentsBuildsFromThemAndTakesOverWhatIsMoved) {
    BlockArena<Tracked, 2> arena;
    // Long enough to sit on the heap, so a move hands over the buffer itself. A short string kept
    // inside the object would change address even when moved.
    std::string text(50, 'y');
    const char* const buffer = text.data();
    Tracked* object = arena.Make(3, std::move(text));
    EXPECT_EQ(object->value, 3);
    EXPECT_EQ(object->text, std::string(50, 'y'));
    EXPECT_EQ(object->text.data(), buffer) << "moved in, not copied";
    Tracked* plain = arena.Make();
    EXPECT_EQ(plain->value, 7);
    EXPECT_EQ(Tracked::live, 2);
    arena.Clear();
    EXPECT_EQ(Tracked::live, 0);
}

// A type of its own, so that no other test has left spare blocks of it.
struct Recycled {
    int value = 0;
};

TEST(BlockArenaTest, ADestroyedArenaLeavesItsBlocksToTheNextOne) {
    using Spares = SpareBlocks<Recycled, 4>;
    std::vector<Recycled*> before;
    {
        BlockArena<Recycled, 4> arena;
        for (int i = 0; i < 12; ++i) {  // three full blocks
            before.push_back(arena.Make());
            before.back()->value = 5;
        }
        EXPECT_EQ(Spares::Shared().Count(), 0u);
    }
    // 12 objects at 4 to a block make three blocks.
    EXPECT_EQ(Spares::Shared().Count(), 3u);
    BlockArena<Recycled, 4> next;
    for (int i = 0; i < 12; ++i) {
        Recycled* object = next.Make();
        EXPECT_EQ(object->value, 0) << "made afresh in a reused block";
        // The order in which spare blocks are handed out is left open, so the address is looked up
        // among all the old ones.
        EXPECT_NE(std::find(before.begin(), before.end(), object), before.end()) << "object " << i;
    }
    EXPECT_EQ(Spares::Shared().Count(), 0u);
}

}  // namespace
}  // namespace mv
