/*
 * Counts the users and writers of one archive file within this process and turns the first and
 * last of each into byte-range locks that other processes see. AddUser leads to LockShared, which
 * takes the first free slot; AddWriter leads to LockExclusive, which takes the remaining ones. The
 * counting and locking methods hold the object's critical section, which the same thread may enter
 * again, so their nested calls do not block themselves. SetFileHandle has to come before the first
 * user, since the slots are bytes of that handle.
 */
#include "engine/memory/simple_file_lock.h"

#include "platform/win32/files.h"

namespace mv {

namespace {

class SectionHold {
public:
    explicit SectionHold(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    ~SectionHold() { LeaveCriticalSection(&section_); }
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;

private:
    CRITICAL_SECTION& section_;
};

}  // namespace

SimpleFileLock_::SimpleFileLock_() { InitializeCriticalSection(&section_); }

SimpleFileLock_::~SimpleFileLock_() { DeleteCriticalSection(&section_); }

void SimpleFileLock_::AddUser() {
    SectionHold hold(section_);
    if (++users_ == 1) {
        try {
            LockShared();
        } catch (...) {
            --users_;
            throw;
        }
    }
}

void SimpleFileLock_::RemoveUser() {
    SectionHold hold(section_);
    if (users_ <= 0) return;
    if (--users_ == 0) {
        try {
            UnlockShared();
        } catch (...) {
            // Giving a lock back has nobody to tell; the count stays right.
        }
    }
}

void SimpleFileLock_::AddWriter() {
    SectionHold hold(section_);
    // Counted after the lock, so a refused LockExclusive leaves the writer count as it was.
    if (writers_ == 0) LockExclusive();
    ++writers_;
}

void SimpleFileLock_::RemoveWriter() {
    SectionHold hold(section_);
    if (writers_ <= 0) return;
    if (--writers_ == 0) {
        try {
            UnlockExclusive();
        } catch (...) {
        }
    }
}

std::int32_t SimpleFileLock_::UserCount() {
    SectionHold hold(section_);
    return users_;
}

std::int32_t SimpleFileLock_::WriterCount() {
    SectionHold hold(section_);
    return writers_;
}

std::int32_t SimpleFileLock_::ReaderSlot() {
    SectionHold hold(section_);
    return readerSlot_;
}

bool SimpleFileLock_::LockSlot(int slot) {
    // The last slot, 9, is the byte at 0xFFFFFFF6 + 9 = 0xFFFFFFFF, so the offsets fit the low
    // word and the high one stays 0.
    return LockFile(file_, static_cast<DWORD>(kFirstSlotOffset + slot), 0, 1, 0) != FALSE;
}

void SimpleFileLock_::UnlockSlot(int slot) { UnlockFile(file_, static_cast<DWORD>(kFirstSlotOffset + slot), 0, 1, 0); }

void SimpleFileLock_::UnlockAllButReaderSlot() {
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slot != readerSlot_) UnlockSlot(slot);
}

void SimpleFileLock_::LockShared() {
    SectionHold hold(section_);
    int slot = 0;
    while (slot < kSlotCount && !LockSlot(slot)) ++slot;
    if (slot == kSlotCount) throw LockAttemptFailed(this);
    readerSlot_ = slot;
    try {
        OnSharedLocked();
    } catch (...) {
        // The hook failed, so the slot goes back before the exception reaches AddUser, which then
        // undoes the count.
        UnlockSlot(readerSlot_);
        throw;
    }
}

void SimpleFileLock_::LockExclusive() {
    SectionHold hold(section_);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // The slot this object reads through is its own already. With readerSlot_ 3 the loop takes
        // 0 to 2 and 4 to 9.
        if (slot == readerSlot_) continue;
        if (!LockSlot(slot)) {
            // Unlocking a slot that this handle does not hold is refused, so
            // undoing all of them is safe.
            UnlockAllButReaderSlot();
            throw LockAttemptFailed(this);
        }
    }
    try {
        OnExclusiveLocked();
    } catch (...) {
        UnlockAllButReaderSlot();
        throw;
    }
}

void SimpleFileLock_::UnlockShared() {
    SectionHold hold(section_);
    OnSharedUnlocking();
    UnlockSlot(readerSlot_);
}

void SimpleFileLock_::UnlockExclusive() {
    SectionHold hold(section_);
    OnExclusiveUnlocking();
    UnlockAllButReaderSlot();
}

void SimpleFileLock_::SetFileHandle(HANDLE file) {
    SectionHold hold(section_);
    file_ = file;
}

HANDLE SimpleFileLock_::FileHandle() {
    SectionHold hold(section_);
    return file_;
}

}  // namespace mv
