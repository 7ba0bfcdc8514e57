/*
 * Checks byte-range locks on one small file, between handles of this process and between two
 * processes. Each handle owns its locks, so a test opens the file several times to play several
 * users. The tests cover conflicts, exact unlocking, shared and exclusive modes, waiting, and
 * release on close.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/files.h"
#include "testsupport/temp_dir.h"

namespace {

class FileLocks : public ::testing::Test {
protected:
    void SetUp() override { mv::testing::WriteFile(path_, "data"); }

    // Sharing both ways lets further handles open the file, so a refusal in a test comes from the
    // locks and not from the open. Each call gives a separate lock owner.
    HANDLE Open() {
        return CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }

    mv::testing::TempDir dir_;
    std::string path_ = (dir_ / "locked.dat").string();
};

// The reader slots of the engine's file lock: ten one-byte ranges at the top
// of the 32-bit offsets, each reader taking the first free one.
constexpr DWORD kFirstSlot = 0xFFFFFFF6u;

// Returns the slot's index, or -1 when all ten are taken. LockFile fails at once instead of
// waiting, which lets the loop move on; the last slot is the byte at 0xFFFFFFFF.
int TakeSlot(HANDLE file) {
    for (DWORD i = 0; i < 10; ++i)
        if (LockFile(file, kFirstSlot + i, 0, 1, 0)) return static_cast<int>(i);
    return -1;
}

TEST_F(FileLocks, ReaderSlotsGoToTheFirstFreeOneAcrossHandles) {
    mv::UniqueHandle a(Open()), b(Open()), c(Open());
    EXPECT_EQ(TakeSlot(a.get()), 0);
    EXPECT_EQ(TakeSlot(b.get()), 1);
    EXPECT_TRUE(UnlockFile(a.get(), kFirstSlot, 0, 1, 0));
    EXPECT_EQ(TakeSlot(c.get()), 0) << "slot 0 was free again";
}

TEST_F(FileLocks, AHandleCannotLockItsOwnRangeTwice) {
    mv::UniqueHandle file(Open());
    // Covers bytes 100 to 109, so 105 conflicts and 110 is the first free one.
    ASSERT_TRUE(LockFile(file.get(), 100, 0, 10, 0));
    EXPECT_FALSE(LockFile(file.get(), 105, 0, 1, 0));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    EXPECT_TRUE(LockFile(file.get(), 110, 0, 1, 0)) << "the next byte is free";
}

TEST_F(FileLocks, UnlockMustNameALockedRangeExactly) {
    mv::UniqueHandle file(Open());
    ASSERT_TRUE(LockFile(file.get(), 0, 0, 10, 0));
    // The start matches but the length does not, and a locked range cannot be released in part.
    EXPECT_FALSE(UnlockFile(file.get(), 0, 0, 5, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_TRUE(UnlockFile(file.get(), 0, 0, 10, 0));
    EXPECT_FALSE(UnlockFile(file.get(), 0, 0, 10, 0));
}

TEST_F(FileLocks, SharedLocksAdmitReadersAndExcludeWriters) {
    mv::UniqueHandle a(Open()), b(Open());
    OVERLAPPED at{};
    // LockFileEx takes the start of the range from here; each lock below begins at byte 8.
    at.Offset = 8;
    ASSERT_TRUE(LockFileEx(a.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, 4, 0, &at));
    EXPECT_TRUE(LockFileEx(b.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, 4, 0, &at));
    EXPECT_TRUE(LockFileEx(a.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, 2, 0, &at)) << "shared over shared, same handle";
    mv::UniqueHandle c(Open());
    EXPECT_FALSE(LockFileEx(c.get(), LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    // Releasing one of a's two overlapping shared ranges keeps the other.
    EXPECT_TRUE(UnlockFileEx(a.get(), 0, 2, 0, &at));
    EXPECT_TRUE(UnlockFileEx(b.get(), 0, 4, 0, &at));
    // The 4-byte shared lock of a still covers byte 8, although b has let go and a has released
    // its shorter range.
    EXPECT_FALSE(LockFileEx(c.get(), LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
    EXPECT_TRUE(UnlockFileEx(a.get(), 0, 4, 0, &at));
    EXPECT_TRUE(LockFileEx(c.get(), LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
}

TEST_F(FileLocks, ABlockingLockWaitsForTheHolderToUnlock) {
    mv::UniqueHandle a(Open()), b(Open());
    ASSERT_TRUE(LockFile(a.get(), 0, 0, 1, 0));
    // The unlock needs a second thread because this one is about to block: without
    // LOCKFILE_FAIL_IMMEDIATELY the lock call waits. The short sleep gives it time to start
    // waiting.
    std::thread releaser([&] {
        Sleep(20);
        UnlockFile(a.get(), 0, 0, 1, 0);
    });
    OVERLAPPED at{};
    EXPECT_TRUE(LockFileEx(b.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
    releaser.join();
}

TEST_F(FileLocks, ClosingTheHandleReleasesItsLocks) {
    // A plain handle, so that it can be closed in the middle of the test.
    HANDLE a = Open();
    ASSERT_TRUE(LockFile(a, 0, 0, 1, 0));
    CloseHandle(a);
    mv::UniqueHandle b(Open());
    EXPECT_TRUE(LockFile(b.get(), 0, 0, 1, 0));
}

// One byte over a pipe is the turn signal between the two processes.
void Send(int fd) { ASSERT_EQ(write(fd, "x", 1), 1); }
bool Receive(int fd) {
    char byte;
    return read(fd, &byte, 1) == 1;
}

TEST_F(FileLocks, ALockHeldByOneProcessBlocksAnother) {
    // The processes take turns: the child locks and reports, the parent sees the conflict and
    // signals, the child unlocks and reports, and the parent takes the range.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE file = Open();
        const bool locked = file != INVALID_HANDLE_VALUE && LockFile(file, kFirstSlot, 0, 1, 0);
        if (write(toParent[1], locked ? "1" : "0", 1) != 1) _exit(2);
        Receive(toChild[0]);
        UnlockFile(file, kFirstSlot, 0, 1, 0);
        if (write(toParent[1], "u", 1) != 1) _exit(2);
        // Stays alive until the parent has tried the lock, so the range is free through the unlock
        // and not through the process ending.
        Receive(toChild[0]);
        // _exit skips destructors and exit handlers, leaving gtest's and the fixture's cleanup to
        // the parent.
        _exit(0);
    }
    char locked = 0;
    ASSERT_EQ(read(toParent[0], &locked, 1), 1);
    ASSERT_EQ(locked, '1');
    mv::UniqueHandle file(Open());
    EXPECT_FALSE(LockFile(file.get(), kFirstSlot, 0, 1, 0));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(TakeSlot(file.get()), 1) << "the next reader slot is free";
    Send(toChild[1]);
    ASSERT_TRUE(Receive(toParent[0]));
    EXPECT_TRUE(LockFile(file.get(), kFirstSlot, 0, 1, 0)) << "free once the other process unlocked it";
    Send(toChild[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
