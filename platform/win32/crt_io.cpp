/*
 * File calls in the C run-time's style over POSIX descriptors. _open, _sopen and _fsopen share
 * OpenTranslated, which translates the flags, opens the file, claims the share mode and only then
 * truncates. The descriptor it returns serves the read, write, seek and size calls, which pass
 * straight to the system with errno left for the caller.
 */
#include "platform/win32/crt_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/win32/share_mode.h"

namespace {

// Opens with the run-time's flags. A file opened for writing only is opened
// for reading too when permitted, so that its share claim can be made.
int OpenTranslated(const char* path, int flags, int share, int mode) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    int access = flags & (_O_WRONLY | _O_RDWR);
    int native = O_CLOEXEC;
    // _O_TRUNC is held back here: passing O_TRUNC to open would empty a file that the share check
    // may yet refuse.
    if (flags & _O_APPEND) native |= O_APPEND;
    if (flags & _O_CREAT) native |= O_CREAT;
    if (flags & _O_EXCL) native |= O_EXCL;
    const mode_t permissions = (mode & _S_IWRITE) ? 0666 : 0444;

    int fd = -1;
    if (access == _O_WRONLY) {
        fd = ::open(path, native | O_RDWR, permissions);
        // A file that may be written but not read refuses O_RDWR, so it is tried again for writing
        // alone.
        if (fd < 0 && errno == EACCES) fd = ::open(path, native | O_WRONLY, permissions);
    } else {
        fd = ::open(path, native | (access == _O_RDWR ? O_RDWR : O_RDONLY), permissions);
    }
    if (fd < 0) return -1;

    mv::win32::ShareRequest request;
    request.read = access != _O_WRONLY;
    request.write = access != _O_RDONLY;
    // For example, _SH_DENYWR lets others read but not write, and _SH_DENYNO lets them do both.
    request.shareRead = share != _SH_DENYRW && share != _SH_DENYRD;
    request.shareWrite = share != _SH_DENYRW && share != _SH_DENYWR;
    if (!mv::win32::ClaimShareMode(fd, request)) {
        // close may overwrite errno, so the cause is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Truncated only once the share check has passed.
    if ((flags & _O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

int _open(const char* path, int flags, int mode) { return OpenTranslated(path, flags, _SH_DENYNO, mode); }

int _sopen(const char* path, int flags, int share, int mode) { return OpenTranslated(path, flags, share, mode); }

FILE* _fsopen(const char* path, const char* mode, int share) {
    if (!path || !mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    int flags = 0;
    const bool plus = std::char_traits<char>::find(mode, std::char_traits<char>::length(mode), '+') != nullptr;
    switch (mode[0]) {
    case 'r': flags = plus ? _O_RDWR : _O_RDONLY; break;
    case 'w': flags = (plus ? _O_RDWR : _O_WRONLY) | _O_CREAT | _O_TRUNC; break;
    case 'a': flags = (plus ? _O_RDWR : _O_WRONLY) | _O_CREAT | _O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    const int fd = OpenTranslated(path, flags, share, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    // The descriptor may allow more than the mode asks; the stream keeps to
    // the mode (the run-time's 't' and other letters mean nothing here).
    std::string streamMode(1, mode[0]);
    if (plus) streamMode += '+';
    // fdopen does not truncate for 'w'; OpenTranslated has already done so through _O_TRUNC.
    FILE* stream = ::fdopen(fd, streamMode.c_str());
    // A failed fdopen leaves the descriptor with this function, which must close it. On success
    // the stream owns it, and fclose closes both.
    if (!stream) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

int _close(int fd) { return ::close(fd); }

int _read(int fd, void* buffer, unsigned size) {
    // The count comes back as an int, so a larger request is cut to INT_MAX. The result may be
    // short, and callers must go by it.
    if (size > INT_MAX) size = INT_MAX;
    return static_cast<int>(::read(fd, buffer, size));
}

int _write(int fd, const void* buffer, unsigned size) {
    if (size > INT_MAX) size = INT_MAX;
    return static_cast<int>(::write(fd, buffer, size));
}

std::int64_t _lseeki64(int fd, std::int64_t offset, int origin) { return ::lseek(fd, offset, origin); }

long _lseek(int fd, long offset, int origin) {
    const off_t position = ::lseek(fd, offset, origin);
    // Matters where long is narrower than off_t. The file position has already moved by the time
    // this fails.
    if (position > LONG_MAX) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<long>(position);
}

long _tell(int fd) { return _lseek(fd, 0, SEEK_CUR); }

std::int64_t _filelengthi64(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    return info.st_size;
}

long _filelength(int fd) { return static_cast<long>(_filelengthi64(fd)); }

int _chsize(int fd, long size) { return ::ftruncate(fd, size); }

int _commit(int fd) { return ::fsync(fd); }

int _unlink(const char* path) { return ::unlink(path); }

int _access(const char* path, int mode) {
    // The run-time's modes: 0 existence, 2 write, 4 read, 6 both.
    int native = F_OK;
    if (mode & 2) native |= W_OK;
    if (mode & 4) native |= R_OK;
    return ::access(path, native);
}
