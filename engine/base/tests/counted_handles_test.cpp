// Shared and copy-on-write handles: use counts, destruction and copying.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/base/copy_on_write_handle.h"
#include "engine/base/shared_rep_handle.h"

namespace mv {
namespace {

// A representation that records its destruction.
class TrackedRep : public DESharedRep {
public:
    // The counter belongs to the test and must outlive the representation, whose destructor writes
    // to it.
    explicit TrackedRep(int* deletions) : deletions_(deletions) {}
    ~TrackedRep() override { ++*deletions_; }

private:
    int* deletions_;
};

// The counted part is not the first base, as with archives.
struct Payload {
    virtual ~Payload() = default;
    int value = 7;
};
// Payload has a virtual table and a field of its own, so the counted base lies at an offset inside
// the object. Counting and deleting must work through that shifted pointer.
class SecondBaseRep : public Payload, public DESharedRep {
public:
    explicit SecondBaseRep(int* deletions) : deletions_(deletions) {}
    ~SecondBaseRep() override { ++*deletions_; }

private:
    int* deletions_;
};

TEST(SharedRepHandle, CountsHandlesAndDeletesWithTheLast) {
    int deletions = 0;
    auto* rep = new TrackedRep(&deletions);
    {
        SharedRepHandle<TrackedRep> first(rep);
        EXPECT_EQ(rep->UseCount(), 1);
        {
            SharedRepHandle<TrackedRep> copy(first);
            SharedRepHandle<TrackedRep> assigned(new TrackedRep(&deletions));
            // The second representation loses its sole handle and is deleted at once, while the
            // first one now has three: first, copy and assigned.
            assigned = first;
            EXPECT_EQ(deletions, 1) << "assignment released the old representation";
            EXPECT_EQ(rep->UseCount(), 3);
        }
        EXPECT_EQ(rep->UseCount(), 1);
        EXPECT_EQ(deletions, 1);
    }
    // One deletion from the assignment and one from the last handle of rep.
    EXPECT_EQ(deletions, 2);
}

TEST(SharedRepHandle, AssigningTheSameRepresentationChangesNoCount) {
    int deletions = 0;
    SharedRepHandle<TrackedRep> a(new TrackedRep(&deletions));
    SharedRepHandle<TrackedRep> b(a);
    // Tried in three ways: the handle itself, another handle on the same representation, and
    // operator= through a reference. A release without a matching add would leave the count at 1.
    a.Assign(a);
    EXPECT_EQ(a->UseCount(), 2);
    a.Assign(b);
    EXPECT_EQ(a->UseCount(), 2);
    SharedRepHandle<TrackedRep>& alias = a;
    a = alias;
    EXPECT_EQ(a->UseCount(), 2);
    EXPECT_EQ(deletions, 0);
}

TEST(SharedRepHandle, CountLivesInANonFirstBase) {
    int deletions = 0;
    {
        SharedRepHandle<SecondBaseRep> a(new SecondBaseRep(&deletions));
        SharedRepHandle<SecondBaseRep> b = a;
        EXPECT_EQ(b->value, 7);
        EXPECT_EQ(a->UseCount(), 2);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(SharedRepHandle, CopiedAndDroppedOnSeveralThreadsIsDeletedOnce) {
    int deletions = 0;
    {
        SharedRepHandle<TrackedRep> shared(new TrackedRep(&deletions));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each thread owns a handle of its own and never touches shared, so the use count is
            // what the threads contend for.
            threads.emplace_back([copy = shared]() mutable {
                for (int i = 0; i < 20000; ++i) {
                    SharedRepHandle<TrackedRep> local(copy);
                    SharedRepHandle<TrackedRep> other(local);
                    // Both handles hold the same representation, so this adds no use; the two
                    // constructions and destructions do the counting, 20000 rounds in each of 4
                    // threads.
                    local = other;
                }
            });
        }
        for (auto& thread : threads) thread.join();
        // The handles captured by the threads are gone once these are joined. A lost update would
        // leave another count or delete too early.
        EXPECT_EQ(shared->UseCount(), 1);
    }
    EXPECT_EQ(deletions, 1);
}

// A copy-on-write representation that counts clones and deletions.
struct CowRep {
    // Static because the clone functions are plain function pointers and have no object to count
    // in.
    static int clones;
    static int deletions;
    int value = 0;
    virtual ~CowRep() { ++deletions; }
    // Leaves the source alone; giving up the old use is the handle's part.
    static CowRep* Clone(CowRep* rep) {
        ++clones;
        auto* copy = new CowRep;
        copy->value = rep->value;
        return copy;
    }
    // Counts the request but returns the same pointer, so a test can see that it was asked
    // although nothing was copied.
    static CowRep* NoCopy(CowRep* rep) {
        ++clones;
        return rep;
    }
};
int CowRep::clones = 0;
int CowRep::deletions = 0;

class CopyOnWriteHandleTest : public ::testing::Test {
protected:
    // The counters are static and would otherwise carry over from the test before.
    void SetUp() override { CowRep::clones = CowRep::deletions = 0; }
};

TEST_F(CopyOnWriteHandleTest, MakeUniqueClonesOnlyWhenShared) {
    CopyOnWriteHandle<CowRep> a(new CowRep, &CowRep::Clone);
    // A sole holder may write in place, so no clone is asked for.
    a.MakeUnique();
    EXPECT_EQ(CowRep::clones, 0);

    CopyOnWriteHandle<CowRep> b(a);
    EXPECT_EQ(a.UseCount(), 2);
    // With two holders b moves to a clone, and writing 5 through b leaves the value 0 that a sees.
    b.MakeUnique();
    b->value = 5;
    EXPECT_EQ(CowRep::clones, 1);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->value, 0);
    EXPECT_EQ(a.UseCount(), 1);
    EXPECT_EQ(b.UseCount(), 1);
    // The original lost one use but still has a as its holder.
    EXPECT_EQ(CowRep::deletions, 0);
}

TEST_F(CopyOnWriteHandleTest, RecloneAlwaysAsksAndReplacesTheSoleCopy) {
    CopyOnWriteHandle<CowRep> a(new CowRep, &CowRep::Clone);
    CowRep* before = a.Get();
    // Clones even at a use count of 1, where MakeUnique would do nothing.
    a.Reclone();
    EXPECT_EQ(CowRep::clones, 1);
    EXPECT_NE(a.Get(), before);
    EXPECT_EQ(CowRep::deletions, 1) << "the old representation had no other holder";
    EXPECT_EQ(a.UseCount(), 1);
}

TEST_F(CopyOnWriteHandleTest, ACloneFunctionThatKeepsThePointerChangesNothing) {
    CopyOnWriteHandle<CowRep> a(new CowRep, &CowRep::NoCopy);
    CopyOnWriteHandle<CowRep> b(a);
    // The representation is shared, so the clone function is asked. Getting the same pointer back
    // must not drop a use, or the count would fall to 1 with two holders.
    b.MakeUnique();
    EXPECT_EQ(CowRep::clones, 1);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a.UseCount(), 2);
}

TEST_F(CopyOnWriteHandleTest, ResetDropsOneUseOfTheOld) {
    CopyOnWriteHandle<CowRep> a(new CowRep, &CowRep::Clone);
    CopyOnWriteHandle<CowRep> b(a);
    b.Reset(b.Get());
    EXPECT_EQ(a.UseCount(), 2) << "resetting to the held representation changes nothing";

    // Drops b's use of the shared representation, which lives on through a; the next Reset takes
    // its last use and deletes it.
    b.Reset(new CowRep);
    EXPECT_EQ(a.UseCount(), 1);
    EXPECT_EQ(b.UseCount(), 1);
    EXPECT_EQ(CowRep::deletions, 0);
    a.Reset(new CowRep);
    EXPECT_EQ(CowRep::deletions, 1);
}

TEST_F(CopyOnWriteHandleTest, LastHolderDestroysAndAssignmentShares) {
    {
        CopyOnWriteHandle<CowRep> a(new CowRep, &CowRep::Clone);
        CopyOnWriteHandle<CowRep> b(new CowRep, &CowRep::Clone);
        // The representation b was made with had no other holder, so it is deleted here.
        b = a;
        EXPECT_EQ(CowRep::deletions, 1);
        EXPECT_EQ(a.UseCount(), 2);
        b = a;
        EXPECT_EQ(a.UseCount(), 2);
    }
    // The one b gave up, and the shared one when both handles went out of scope.
    EXPECT_EQ(CowRep::deletions, 2);
}

// Records the order in which interface pointers are released.
struct FakeInterface {
    // Does no counting: Release just writes its name to the log, so the log shows both order and
    // number of calls.
    std::vector<char>* log;
    char name;
    void Release() { log->push_back(name); }
};

TEST(CopyOnWriteValueHandle, ReleasesSecondThenFirstWithTheLastHolder) {
    std::vector<char> log;
    FakeInterface first{&log, 'A'}, second{&log, 'B'};
    {
        // The clone function may be null here because nothing in the test asks for a copy.
        CopyOnWriteValueHandle<FakeInterface, FakeInterface> a(
            new InterfacePairRecord<FakeInterface, FakeInterface>{&first, &second}, nullptr);
        CopyOnWriteValueHandle<FakeInterface, FakeInterface> b;
        b.Assign(a);
        EXPECT_EQ(a.UseCount(), 2);
    }
    // Two handles shared the record, yet each interface is released once, the second before the
    // first.
    EXPECT_EQ(log, (std::vector<char>{'B', 'A'}));
}

TEST(CopyOnWriteArrayHandle, ResetFreesTheOldRecordWithItsLastUse) {
    struct Record {
        int words[4];
    };
    CopyOnWriteArrayHandle<Record> a(new Record{{1, 2, 3, 4}}, nullptr);
    CopyOnWriteArrayHandle<Record> b(a);
    // a moves to the new record while b keeps the old one alive, so its words stay readable.
    a.Reset(new Record{{5, 6, 7, 8}});
    EXPECT_EQ(b->words[0], 1);
    EXPECT_EQ(a->words[0], 5);
    // Gives up the last use of the old record and leaves b empty; the record a holds is not
    // affected.
    b.Release();
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_EQ(a.UseCount(), 1);
}

}  // namespace
}  // namespace mv
