#pragma once
// The byte-range lock that programs sharing an archive file agree on: ten
// one-byte ranges far beyond the file's data. A reader holds one of them, a
// writer holds all ten, so a writer starts only while no other handle reads
// and no reader starts while a writer works. Locks never wait: a refused one
// throws LockAttemptFailed at once.

#include <cstdint>

#include "platform/win32/sync.h"
#include "platform/win32/types.h"

namespace mv {

class SimpleFileLock_;

// Thrown by value when a file lock cannot be taken.
class LockAttemptFailed {
public:
    explicit LockAttemptFailed(const SimpleFileLock_* lock = nullptr) : lock_(lock) {}
    const SimpleFileLock_* Lock() const { return lock_; }

private:
    const SimpleFileLock_* lock_;
};

class SimpleFileLock_ {
public:
    static constexpr int kSlotCount = 10;
    // Slot i is the byte at kFirstSlotOffset + i.
    static constexpr std::uint64_t kFirstSlotOffset = 0xFFFFFFF6u;

    SimpleFileLock_();
    virtual ~SimpleFileLock_();
    SimpleFileLock_(const SimpleFileLock_&) = delete;
    SimpleFileLock_& operator=(const SimpleFileLock_&) = delete;

    // The first user takes a reader slot; a failure undoes the count.
    void AddUser();
    // The last user gives the reader slot back.
    void RemoveUser();
    // The first writer takes the other nine slots; a user must be added first.
    void AddWriter();
    void RemoveWriter();

    std::int32_t UserCount();
    std::int32_t WriterCount();
    // The slot this object reads through (meaningful while it has users).
    std::int32_t ReaderSlot();

protected:
    // Hooks around the slot changes; a throwing lock hook undoes its lock.
    virtual void OnSharedLocked() {}
    virtual void OnExclusiveLocked() {}
    virtual void OnSharedUnlocking() {}
    virtual void OnExclusiveUnlocking() {}

    // The reader slot. Virtual so that a lock over something other than a
    // file handle can stand in.
    virtual void LockShared();
    virtual void UnlockShared();
    void LockExclusive();
    void UnlockExclusive();

    // The handle whose byte ranges are locked; null while no file is open.
    void SetFileHandle(HANDLE file);
    HANDLE FileHandle();

private:
    bool LockSlot(int slot);
    void UnlockSlot(int slot);
    void UnlockAllButReaderSlot();

    CRITICAL_SECTION section_;
    std::int32_t users_ = 0;
    std::int32_t writers_ = 0;
    HANDLE file_ = nullptr;
    std::int32_t readerSlot_ = 0;
};

}  // namespace mv
