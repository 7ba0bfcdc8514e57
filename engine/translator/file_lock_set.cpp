/*
 * Counts one user onto each lock of a group and takes them off together, with locked_ making sure
 * the release happens at most once.
 */
#include "engine/translator/file_lock_set.h"

namespace mv {

FileLockSet::FileLockSet(std::vector<SimpleFileLock_*> locks) : locks_(std::move(locks)) {
    std::size_t added = 0;
    try {
        for (; added < locks_.size(); ++added) {
            if (locks_[added]) locks_[added]->AddUser();
        }
    } catch (...) {
        // The destructor does not run after a throwing constructor; a failure at index 2 removes
        // the users of 1, then 0.
        while (added-- > 0) {
            if (locks_[added]) locks_[added]->RemoveUser();
        }
        throw;
    }
    locked_ = true;
}

FileLockSet::~FileLockSet() { UnlockAll(); }

void FileLockSet::UnlockAll() {
    if (!locked_) return;
    locked_ = false;
    for (SimpleFileLock_* lock : locks_) {
        if (lock) lock->RemoveUser();
    }
}

}  // namespace mv
