/*
 * Keeps two records of each locked byte range: the system lock on the descriptor, which holds off
 * other opens of the file, and the entry in ranges_, which settles conflicts within one handle.
 * Lock checks and adds the entry before asking the system and removes it if that fails; Unlock
 * removes the entry, then the system lock. mutex_ guards the list and is let go only while a lock
 * request waits.
 */
#include "platform/win32/file_object.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/win32/errno_mapping.h"

namespace mv::win32 {

namespace {

// Returns 0 or the errno. Open file description locks belong to the open file rather than the
// process, so two handles in one process can conflict. They require l_pid to be 0, which the
// initialiser ensures.
int SetLock(int fd, short type, off_t offset, off_t length, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    int result;
    do {
        result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR && wait);
    return result == 0 ? 0 : errno;
}

}  // namespace

FileObject::~FileObject() {
    ::close(fd_);
    if (!deleteOnClose_.empty()) ::unlink(deleteOnClose_.c_str());
}

DWORD FileObject::Lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait) {
    // The end must fit a signed off_t; subtracting avoids a wrap in offset + length.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || length > static_cast<std::uint64_t>(INT64_MAX) - offset)
        return ERROR_INVALID_PARAMETER;
    const Range range{static_cast<off_t>(offset), static_cast<off_t>(length), exclusive};
    std::unique_lock guard(mutex_);
    // This handle's own locks: the system would merge them, Windows refuses.
    for (const Range& held : ranges_)
        if (length > 0 && held.Overlaps(range.offset, range.length) && (exclusive || held.exclusive))
            return ERROR_LOCK_VIOLATION;
    // Only recorded, since a length of 0 would tell fcntl to lock up to the end of the file.
    if (length == 0) {
        ranges_.push_back(range);
        return ERROR_SUCCESS;
    }
    // Recorded before a blocking wait, so that another thread of this process
    // using the same handle sees the range as taken.
    ranges_.push_back(range);
    // Holding the mutex while waiting would stall every other Lock and Unlock on this handle.
    if (wait) guard.unlock();
    const int error = SetLock(fd_, exclusive ? F_WRLCK : F_RDLCK, range.offset, range.length, wait);
    if (wait) guard.lock();
    if (error != 0) {
        // Searched afresh, because other threads may have changed the list during the wait.
        auto it = std::find_if(ranges_.begin(), ranges_.end(), [&](const Range& r) {
            return r.offset == range.offset && r.length == range.length && r.exclusive == exclusive;
        });
        if (it != ranges_.end()) ranges_.erase(it);
        if (error == EAGAIN || error == EACCES || error == EDEADLK) return ERROR_LOCK_VIOLATION;
        return ErrorFromErrno(error);
    }
    return ERROR_SUCCESS;
}

DWORD FileObject::Unlock(std::uint64_t offset, std::uint64_t length) {
    std::lock_guard guard(mutex_);
    // Only an exact match is released, never part of a range.
    auto it = std::find_if(ranges_.begin(), ranges_.end(), [&](const Range& r) {
        return static_cast<std::uint64_t>(r.offset) == offset && static_cast<std::uint64_t>(r.length) == length;
    });
    if (it == ranges_.end()) return ERROR_NOT_LOCKED;
    const Range released = *it;
    ranges_.erase(it);
    if (released.length == 0) return ERROR_SUCCESS;
    // Releasing 0 to 99 also strips 50 to 99 from a shared range of 50 to 149.
    SetLock(fd_, F_UNLCK, released.offset, released.length, false);
    // Shared ranges of this handle that overlapped the released one lost
    // their lock on the overlap: take them again.
    for (const Range& held : ranges_)
        if (held.length > 0 && held.Overlaps(released.offset, released.length))
            SetLock(fd_, held.exclusive ? F_WRLCK : F_RDLCK, held.offset, held.length, false);
    return ERROR_SUCCESS;
}

}  // namespace mv::win32
