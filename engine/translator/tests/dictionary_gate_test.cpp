/*
 * Exercises the gate that lets runs without archives overlap and makes a run with archives wait
 * until it is alone, and the set of file locks shared by several users. Threads report their
 * progress through a Signal. A wait that should succeed gets ten seconds, while one that should
 * time out gets only 50 milliseconds to keep the tests quick. The archive tests use the
 * process-wide gate and archive set, so each must leave both as it found them.
 */
#include "engine/translator/dictionary_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/translator/file_lock_set.h"
#include "engine/translator/tbe_archive_set.h"
#include "platform/win32/sync.h"

namespace mv::testing {
namespace {

class Archive final : public ArchiveRep {
public:
    explicit Archive(std::uint16_t number) : number_(number) {}
    std::uint16_t ArchiveNumber() const override { return number_; }

private:
    std::uint16_t number_;
};

// A manual-reset event the tests set and wait on.
class Signal {
public:
    // The event starts unset and stays set once signalled, so a wait that begins after Set still
    // succeeds.
    Signal() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Signal() { CloseHandle(event_); }
    void Set() { SetEvent(event_); }
    bool WaitFor(DWORD milliseconds) { return WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0; }

private:
    HANDLE event_;
};

TEST(ReaderWriterGateTest, SharedHoldersOverlapAndKeepTheExclusiveOneOut) {
    ReaderWriterGate gate;
    gate.AcquireShared();
    Signal secondIn;
    std::thread second([&] {
        // This hold is kept when the thread ends, which leaves two readers counted. The test's own
        // thread gives up both below, so a shared hold is not tied to the thread that took it.
        gate.AcquireShared();
        secondIn.Set();
    });
    // A second reader does not wait for the first.
    EXPECT_TRUE(secondIn.WaitFor(10000));
    second.join();
    EXPECT_EQ(2, gate.ReaderCount());

    Signal writerIn;
    std::thread writer([&] {
        gate.AcquireExclusive();
        writerIn.Set();
        gate.ReleaseExclusive();
    });
    gate.ReleaseShared();
    EXPECT_FALSE(writerIn.WaitFor(50));  // one reader is still in
    gate.ReleaseShared();
    EXPECT_TRUE(writerIn.WaitFor(10000));
    writer.join();
}

TEST(ReaderWriterGateTest, AReaderWaitsForTheExclusiveHolder) {
    ReaderWriterGate gate;
    gate.AcquireExclusive();
    gate.AcquireExclusive();  // the holder's thread may take it again
    // Two acquires need two releases. After this first one the gate is still held, and the reader
    // below has to wait.
    gate.ReleaseExclusive();
    Signal readerIn;
    std::thread reader([&] {
        gate.AcquireShared();
        readerIn.Set();
        gate.ReleaseShared();
    });
    EXPECT_FALSE(readerIn.WaitFor(50));
    gate.ReleaseExclusive();
    EXPECT_TRUE(readerIn.WaitFor(10000));
    reader.join();
}

TEST(DictionaryGateHoldTest, ArchivesArePublishedOnlyWhileHeldAlone) {
    TBE_ArchiveSet& set = TBE_ArchiveSet::Instance();
    // The raw pointer serves only to read the use count. The handle made from it owns the archive.
    auto* first = new Archive(1000);
    const ArchiveRepHandle a(first);
    const ArchiveRepHandle b(new Archive(1001));
    {
        DictionaryGateHold hold;
        hold.Take({a, b});
        EXPECT_TRUE(hold.HeldExclusively());
        ASSERT_EQ(2u, set.ArchiveCount());
        EXPECT_EQ(1001, set.Archives()[1]->ArchiveNumber());
        // Besides the handle a, the published list now holds a reference of its own.
        EXPECT_GT(first->UseCount(), 1);
        hold.Release();
        EXPECT_EQ(0u, set.ArchiveCount());
    }
    // Checked after the block, when the hold is gone as well, so that a is the only owner left.
    EXPECT_EQ(1, first->UseCount());

    DictionaryGateHold shared;
    // An empty list of archives makes the hold a shared one, and nothing is published.
    shared.Take({});
    EXPECT_TRUE(shared.HeldShared());
    EXPECT_EQ(0u, set.ArchiveCount());
    EXPECT_EQ(1, DictionaryGate().ReaderCount());
    shared.Release();
    EXPECT_EQ(0, DictionaryGate().ReaderCount());
}

TEST(DictionaryGateHoldTest, ARunWithArchivesWaitsForBothSharedRuns) {
    DictionaryGateHold one;
    DictionaryGateHold two;
    one.Take({});
    two.Take({});  // two runs without archives at once
    Signal exclusiveIn;
    std::thread withArchives([&] {
        DictionaryGateHold hold;
        hold.Take({ArchiveRepHandle(new Archive(1000))});
        exclusiveIn.Set();
    });
    one.Release();
    // One of the two shared runs is still in, so the run with archives must go on waiting.
    EXPECT_FALSE(exclusiveIn.WaitFor(50));
    two.Release();
    EXPECT_TRUE(exclusiveIn.WaitFor(10000));
    withArchives.join();
    // The thread never called Release. Its hold took the archive off the list on destruction.
    EXPECT_EQ(0u, TBE_ArchiveSet::Instance().ArchiveCount());
}

class FakeFileLock final : public SimpleFileLock_ {
public:
    explicit FakeFileLock(bool fails = false) : fails_(fails) {}
    void LockShared() override {
        if (fails_) throw LockAttemptFailed(this);
        ++locks;
    }
    void UnlockShared() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;

private:
    bool fails_;
};

TEST(FileLockSetTest, AFailingLockUndoesTheUsersAlreadyAdded) {
    FakeFileLock first;
    FakeFileLock failing(true);
    // The null entry is skipped. The first lock is taken, the third throws, and the constructor
    // then unlocks the first again, which leaves one lock, one unlock and no users on either.
    EXPECT_THROW(FileLockSet({&first, nullptr, &failing}), LockAttemptFailed);
    EXPECT_EQ(0, first.UserCount());
    EXPECT_EQ(1, first.locks);
    EXPECT_EQ(1, first.unlocks);
    EXPECT_EQ(0, failing.UserCount());
}

TEST(FileLockSetTest, OnlyTheFirstAndLastUsersTouchTheFileLock) {
    FakeFileLock lock;
    {
        FileLockSet outer({&lock});
        FileLockSet inner({&lock});
        EXPECT_EQ(2, lock.UserCount());
        inner.UnlockAll();
        // The second call must change nothing. If it counted again, the outer set's user would be
        // lost and the file unlocked too early.
        inner.UnlockAll();
        EXPECT_EQ(1, lock.UserCount());
        EXPECT_EQ(0, lock.unlocks);
    }
    // The file lock was taken once for both sets and given back once, when the outer set went out
    // of scope.
    EXPECT_EQ(1, lock.locks);
    EXPECT_EQ(1, lock.unlocks);
    FileLockSet empty({});
    empty.UnlockAll();
}

}  // namespace
}  // namespace mv::testing
