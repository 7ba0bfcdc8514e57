#pragma once
// Shared users of archive file locks for the length of a run. A lock's
// first user takes the shared file lock, its last user gives it back; a
// FileLockSet adds one user to each lock of a group and takes them away
// together.

#include <cstdint>
#include <vector>

#include "engine/dictionary/dictionary_interface.h"
#include "engine/memory/simple_file_lock.h"

namespace mv {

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
