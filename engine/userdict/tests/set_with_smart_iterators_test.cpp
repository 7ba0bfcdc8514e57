/*
 * Exercises a sorted set whose iterators stay registered with it, so that erasing an element moves
 * the iterators standing on it to the next one. The cases go from shared elements to empty sets
 * and to iterators that outlive their set.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/userdict/set_with_smart_iterators.h"

namespace mv {
namespace {

using IntSet = SetWithSmartIterators<int, std::less<int>>;

TEST(SetWithSmartIteratorsTest, ErasingRepairsEveryIteratorOnTheElement) {
    IntSet set;
    for (int i : {1, 2, 3}) set.Insert(i);
    auto a = set.Find(2);
    auto b = set.Find(2);
    auto other = set.Find(1);
    auto following = set.Erase(2);
    EXPECT_EQ(3, *a);
    EXPECT_EQ(3, *b);
    EXPECT_EQ(3, *following);
    EXPECT_EQ(1, *other);
    // Both a and b stand on 3 by now, so erasing through a must move b to the end as well.
    set.Erase(a);  // through an iterator: the last element
    EXPECT_TRUE(a.AtEnd());
    EXPECT_TRUE(b.AtEnd());
    b.Previous();
    EXPECT_EQ(1, *b);
    EXPECT_EQ(1u, set.Size());
    // The end position equals the size, here 1.
    EXPECT_EQ(1u, set.PositionOf(a));
}

TEST(SetWithSmartIteratorsTest, EmptySetAndUnequalKeys) {
    IntSet set;
    auto begin = set.Begin();
    EXPECT_TRUE(begin.AtBegin());
    EXPECT_TRUE(begin.AtEnd());
    set.Insert(5);
    // Erasing absent 4 still returns a position: the next greater element, 5.
    EXPECT_TRUE(set.Erase(4) == set.Find(5)) << "an absent key erases nothing";
    EXPECT_EQ(1u, set.Size());
    EXPECT_TRUE(set.Insert(5) == set.Find(5));
    EXPECT_EQ(1u, set.Size());
}

TEST(SetWithSmartIteratorsTest, IteratorsOutlivingTheSetAreInvalid) {
    auto set = std::make_unique<IntSet>();
    set->Insert(1);
    IntSet::SmartIterator kept = set->Begin();
    IntSet::SmartIterator copy = kept;
    // Destroying the set must detach both iterators, as they would otherwise point into freed
    // memory.
    set.reset();
    EXPECT_FALSE(kept.IsValid());
    EXPECT_TRUE(copy.AtEnd());
    IntSet second;
    second.Insert(7);
    copy = second.Begin();  // joins the other set's list
    EXPECT_EQ(7, *copy);
    second.Erase(7);
    EXPECT_TRUE(copy.AtEnd());
}

}  // namespace
}  // namespace mv
