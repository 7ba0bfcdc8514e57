// The archive lock: ten reader slots, writers holding all of them, between
// objects, processes and threads.

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/memory/tbe_file.h"
#include "engine/memory/tests/archive_test_support.h"

namespace mv {
namespace {

// Checks who may hold the archive lock at the same time. SetUp lays out one archive, and OpenOne
// gives further TBE_File objects on that path, which compete for the slots even inside one
// process. AddUser takes a reader slot for an object and RemoveUser gives it back; AddWriter needs
// the slots of the others to be free. A refused attempt throws LockAttemptFailed and must leave
// the counts and slots as they were.
class ArchiveLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::EmptyArchive(path);
        TBE_File make;
        make.Open(path.string(), true);
    }
    std::unique_ptr<TBE_File> OpenOne() {
        auto file = std::make_unique<TBE_File>();
        file->Open(path.string(), true);
        return file;
    }

    testing::TempDir dir;
    std::filesystem::path path = dir / "locked.tma";
};

TEST_F(ArchiveLockTest, TenReadersTakeTheTenSlotsAndAnEleventhFails) {
    std::vector<std::unique_ptr<TBE_File>> readers;
    for (int i = 0; i < 10; ++i) {
        readers.push_back(OpenOne());
        readers.back()->AddUser();
        // The lowest free slot is taken, so the readers get 0 to 9 in order.
        EXPECT_EQ(i, readers.back()->ReaderSlot());
    }
    auto eleventh = OpenOne();
    EXPECT_THROW(eleventh->AddUser(), LockAttemptFailed);
    EXPECT_EQ(0, eleventh->UserCount());
    // A slot given back is taken by the next reader.
    readers[3]->RemoveUser();
    eleventh->AddUser();
    EXPECT_EQ(3, eleventh->ReaderSlot());
}

TEST_F(ArchiveLockTest, NestedUsersLockOnceAndUnlockWithTheLast) {
    auto a = OpenOne();
    auto b = OpenOne();
    a->AddUser();
    // A second AddUser on the same object only raises its count. That is why b gets slot 1 and not
    // 2.
    a->AddUser();
    b->AddUser();
    EXPECT_EQ(1, b->ReaderSlot());
    b->RemoveUser();
    a->RemoveUser();
    auto c = OpenOne();
    c->AddUser();
    EXPECT_EQ(1, c->ReaderSlot());  // a still holds slot 0
    a->RemoveUser();
    auto d = OpenOne();
    d->AddUser();
    EXPECT_EQ(0, d->ReaderSlot());
}

TEST_F(ArchiveLockTest, AWriterExcludesReadersAndOtherWriters) {
    auto writer = OpenOne();
    writer->AddUser();
    // The object's own reader slot doesn't stand in the way of its writer lock.
    writer->AddWriter();
    auto reader = OpenOne();
    EXPECT_THROW(reader->AddUser(), LockAttemptFailed);
    writer->RemoveWriter();
    reader->AddUser();
    // The writer gave up only its writer lock and is still a user, but the other reader now blocks
    // it. The failed attempt must not be counted.
    EXPECT_THROW(writer->AddWriter(), LockAttemptFailed);
    EXPECT_EQ(0, writer->WriterCount());
    // A change fails at once while another object reads.
    TBERecord record;
    record.key = "Busy.";
    record.dearu = "x";
    EXPECT_THROW(writer->AddRecord(record), LockAttemptFailed);
    // Unlike a failed write, a refused lock leaves the file open, so the same record can be added
    // once the reader is gone.
    EXPECT_TRUE(writer->IsOpen());
    reader->RemoveUser();
    EXPECT_TRUE(writer->AddRecord(record));
}

TEST_F(ArchiveLockTest, AWriterInAnotherProcessFailsWhileThisOneReads) {
    auto reader = OpenOne();
    reader->AddUser();
    ASSERT_EQ(0, reader->ReaderSlot());
    // The child reports through its exit code: 2 for a wrong reader slot, 3 for a writer lock that
    // was granted, 4 for slots left behind by the failed attempt, 5 for another exception.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        try {
            TBE_File writer;
            writer.Open(path.string(), true);
            writer.AddUser();
            // The parent's reader holds slot 0, so 1 shows that the lock is seen across processes.
            if (writer.ReaderSlot() != 1) code = 2;
            try {
                writer.AddWriter();
                code = 3;
            } catch (const LockAttemptFailed&) {
            }
            // The failed writer kept its own slot only.
            TBE_File other;
            other.Open(path.string(), true);
            other.AddUser();
            if (other.ReaderSlot() != 2) code = 4;
        } catch (...) {
            code = 5;
        }
        // _exit runs no destructors or exit handlers, so the child doesn't go on into its copy of
        // the fixture and the test run.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(ArchiveLockTest, ThreadsShareOneLockObject) {
    TBE_File file;
    file.Open(path.string(), true);
    TBERecord record;
    record.key = "Shared between threads.";
    record.dearu = "x";
    ASSERT_TRUE(file.AddRecord(record));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The text and the record are local to the round because ExactLookup takes both by
        // reference; only the file object is shared. The 4 threads make 800 pairs of AddUser and
        // RemoveUser.
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                file.AddUser();
                std::string text = "shared between THREADS.";
                TBERecord found;
                EXPECT_TRUE(file.ExactLookup(text, found, TBE_File::kForward));
                file.RemoveUser();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, file.UserCount());
    auto other = OpenOne();
    other->AddUser();
    // A writer needs every slot, so this would throw if one were still held.
    other->AddWriter();  // nothing is left locked
}

}  // namespace
}  // namespace mv
