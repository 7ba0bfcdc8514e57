#include "engine/translator/file_lock_set.h"

namespace mv {

SimpleFileLock_::SimpleFileLock_() { InitializeCriticalSection(&section_); }

SimpleFileLock_::~SimpleFileLock_() { DeleteCriticalSection(&section_); }

void SimpleFileLock_::AddUser() {
    EnterCriticalSection(&section_);
    if (++users_ == 1) {
        try {
            LockShared();
        } catch (...) {
            --users_;
            LeaveCriticalSection(&section_);
            throw;
        }
    }
    LeaveCriticalSection(&section_);
}

void SimpleFileLock_::RemoveUser() {
    EnterCriticalSection(&section_);
    if (--users_ == 0) {
        try {
            UnlockShared();
        } catch (...) {
            // Giving a lock back has nobody to tell; the count stays right.
        }
    }
    LeaveCriticalSection(&section_);
}

std::int32_t SimpleFileLock_::UserCount() {
    EnterCriticalSection(&section_);
    const std::int32_t users = users_;
    LeaveCriticalSection(&section_);
    return users;
}

FileLockSet::FileLockSet(std::vector<SimpleFileLock_*> locks) : locks_(std::move(locks)) {
    std::size_t added = 0;
    try {
        for (; added < locks_.size(); ++added) {
            if (locks_[added]) locks_[added]->AddUser();
        }
    } catch (...) {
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
