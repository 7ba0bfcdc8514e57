/*
 * Keeps the state of a mutex in locks on two bytes of a file and in a mark written to the first.
 * Open claims the open byte, TryTake locks the owner byte and reads the mark, and Release normally
 * resets the mark before it unlocks. Closing the descriptor drops its locks but leaves the mark,
 * which is how the next taker learns of an owner that ended.
 */
#include "platform/win32/shared_mutex_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/last_error.h"
#include "platform/win32/object_folder.h"

namespace mv::win32 {

namespace {

constexpr off_t kOwnerByte = 0;
constexpr off_t kOpenByte = 1;

struct flock Range(short type, off_t offset) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    return lock;
}

bool LockedByOthers(int fd, off_t offset) {
    auto lock = Range(F_WRLCK, offset);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

}  // namespace

std::unique_ptr<SharedMutexFile> SharedMutexFile::Open(const std::string& name, bool create) {
    const std::string path = KernelObjectFolder() + "/" + ObjectFileName("mutex-", name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Owns the descriptor from here on, so the failure returns below close it.
    std::unique_ptr<SharedMutexFile> file(new SharedMutexFile(fd));
    if (!create && !file->OthersHoldOpen()) {
        // A file left behind by processes that have all ended.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Shared, so that several processes can hold this byte at once; an exclusive probe still finds
    // them.
    auto open = Range(F_RDLCK, kOpenByte);
    if (fcntl(fd, F_OFD_SETLK, &open) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

SharedMutexFile::~SharedMutexFile() { ::close(fd_); }

bool SharedMutexFile::OthersHoldOpen() const { return LockedByOthers(fd_, kOpenByte); }

bool SharedMutexFile::OwnedElsewhere() const { return LockedByOthers(fd_, kOwnerByte); }

SharedMutexFile::Take SharedMutexFile::TryTake() {
    auto lock = Range(F_WRLCK, kOwnerByte);
    if (fcntl(fd_, F_OFD_SETLK, &lock) != 0) return Take::Busy;
    char mark = 0;
    // A new, empty file reads 0 bytes and gives Taken, as does '0'; a '1' left behind gives
    // Abandoned. Taking twice without Release would also succeed and report Abandoned, since a
    // lock does not conflict with its own file description.
    const bool abandoned = ::pread(fd_, &mark, 1, kOwnerByte) == 1 && mark == '1';
    const char owned = '1';
    if (::pwrite(fd_, &owned, 1, kOwnerByte) != 1) {
        // Without the mark a crash would go unnoticed, but ownership holds.
    }
    return abandoned ? Take::Abandoned : Take::Taken;
}

void SharedMutexFile::Release(bool abandoned) {
    if (!abandoned) {
        // Written while the lock is still held; after unlocking, it could overwrite the '1' of the
        // next owner.
        const char free = '0';
        if (::pwrite(fd_, &free, 1, kOwnerByte) != 1) {
            // The next owner will be told the mutex was abandoned.
        }
    }
    auto unlock = Range(F_UNLCK, kOwnerByte);
    fcntl(fd_, F_OFD_SETLK, &unlock);
}

}  // namespace mv::win32
