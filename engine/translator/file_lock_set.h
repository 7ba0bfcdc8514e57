#pragma once
// Shared users of archive file locks for the length of a run. A lock's
// first user takes the shared file lock, its last user gives it back; a
// FileLockSet adds one user to each lock of a group and takes them away
// together.

#include <cstdint>
#include <vector>

#include "engine/dictionary/dictionary_interface.h"
#include "platform/win32/sync.h"

namespace mv {

class SimpleFileLock_;

// Thrown by value when a file lock cannot be taken.
class LockAttemptFailed {
public:
    explicit LockAttemptFailed(const SimpleFileLock_* lock) : lock_(lock) {}
    const SimpleFileLock_* Lock() const { return lock_; }

private:
    const SimpleFileLock_* lock_;
};

class SimpleFileLock_ {
public:
    SimpleFileLock_();
    virtual ~SimpleFileLock_();
    SimpleFileLock_(const SimpleFileLock_&) = delete;
    SimpleFileLock_& operator=(const SimpleFileLock_&) = delete;

    // The first user takes the shared lock; a failure undoes the count.
    void AddUser();
    // The last user gives the shared lock back.
    void RemoveUser();
    std::int32_t UserCount();

    // The reader slot of the file; the archive reader implements both.
    virtual void LockShared() = 0;
    virtual void UnlockShared() = 0;

private:
    CRITICAL_SECTION section_;
    std::int32_t users_ = 0;
};

// The optional capability "Dictionary_EJ_35UserDict_LockingInterface" of a
// dictionary whose file must stay locked while a run uses it.
class DictionaryLockingInterface : public DictionaryInterface_ {
public:
    virtual SimpleFileLock_* FileLock() = 0;
};

inline constexpr const char* kLockingInterfaceName = "Dictionary_EJ_35UserDict_LockingInterface";

class FileLockSet {
public:
    // Adds one user to each lock in order (null entries skipped); when one
    // fails, the users already added are removed in reverse order and the
    // failure passes on.
    explicit FileLockSet(std::vector<SimpleFileLock_*> locks);
    ~FileLockSet();
    FileLockSet(const FileLockSet&) = delete;
    FileLockSet& operator=(const FileLockSet&) = delete;

    // Removes the users; later calls do nothing.
    void UnlockAll();

private:
    std::vector<SimpleFileLock_*> locks_;
    bool locked_ = false;
};

}  // namespace mv
