/*
 * Tests a request against the marker locks of earlier opens, and sets markers for the new open
 * only when no test finds a conflict, so a refused request leaves no claim behind.
 */
#include "platform/win32/share_mode.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

namespace mv::win32 {

namespace {

constexpr off_t kBase = static_cast<off_t>(INT64_MAX - 0xFFFF);
constexpr off_t kReadAccess = kBase;
constexpr off_t kWriteAccess = kBase + 1;
constexpr off_t kDenyRead = kBase + 2;
constexpr off_t kDenyWrite = kBase + 3;

struct flock Marker(short type, off_t offset) {
    // Zeroed because the open-file-description commands require l_pid to be 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    return lock;
}

bool HeldByOthers(int fd, off_t offset) {
    // An exclusive probe collides with the shared markers of others, while locks of this same open
    // file description do not count. A failed query reads as not held.
    auto probe = Marker(F_WRLCK, offset);
    return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool Claim(int fd, off_t offset) {
    auto lock = Marker(F_RDLCK, offset);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

bool ClaimShareMode(int fd, const ShareRequest& request) {
    if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) return true;
    // Wanted access is tested against what others deny, and denied access against what others use:
    // a reader that denies writing fails while kWriteAccess is held.
    const bool conflict = (request.read && HeldByOthers(fd, kDenyRead)) ||
                          (request.write && HeldByOthers(fd, kDenyWrite)) ||
                          (!request.shareRead && HeldByOthers(fd, kReadAccess)) ||
                          (!request.shareWrite && HeldByOthers(fd, kWriteAccess));
    if (conflict) {
        errno = EACCES;
        return false;
    }
    // A file system without locks simply goes without share modes.
    if (request.read) Claim(fd, kReadAccess);
    if (request.write) Claim(fd, kWriteAccess);
    if (!request.shareRead) Claim(fd, kDenyRead);
    if (!request.shareWrite) Claim(fd, kDenyWrite);
    return true;
}

}  // namespace mv::win32
