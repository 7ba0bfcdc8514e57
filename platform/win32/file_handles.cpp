// Files through handles, and their byte-range locks.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/codepage.h"
#include "platform/win32/errno_mapping.h"
#include "platform/win32/file_object.h"
#include "platform/win32/files.h"
#include "platform/win32/share_mode.h"
#include "platform/win32/text.h"

using namespace mv::win32;

namespace {

// GENERIC_ALL is in both masks, so it asks for reading and writing at once. One matching bit is
// enough to count as a request.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | 0x0001;             // FILE_READ_DATA
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | 0x0002 | 0x0004;  // FILE_WRITE_DATA, FILE_APPEND_DATA

// The cast must come before the shift, as shifting a 32-bit DWORD by 32 is undefined. A high half
// of 1 and a low half of 0x10 give 0x100000010.
std::uint64_t Combine(DWORD low, DWORD high) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// Returns a descriptor, or a negative value with errno set. A request for neither reading nor
// writing still opens read-only, because open() needs some access mode.
int OpenNative(const char* path, int flags, bool wantsWrite, bool wantsRead) {
    if (wantsWrite && !wantsRead) {
        // Readable too when permitted, so that the share claim can be made.
        const int fd = ::open(path, flags | O_RDWR, 0666);
        // Only a refusal of permission earns the write-only attempt. Other errors, EEXIST among
        // them, go straight back for CreateFileA to act on.
        if (fd >= 0 || errno != EACCES) return fd;
        return ::open(path, flags | O_WRONLY, 0666);
    }
    return ::open(path, flags | (wantsWrite ? O_RDWR : O_RDONLY), 0666);
}

}  // namespace

// The order matters: open, reject directories, claim sharing, truncate, and only then make the
// handle. Until a FileObject owns the descriptor, each failure after the open has to close it
// here.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
    if (!path || !*path) {
        SetLastError(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = (access & kReadRights) != 0;
    const bool write = (access & kWriteRights) != 0;
    bool existed = false;
    bool truncate = false;
    int fd = -1;
    switch (disposition) {
    case CREATE_NEW:
        fd = OpenNative(path, O_CLOEXEC | O_CREAT | O_EXCL, write, read);
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        // Trying an exclusive create first tells atomically whether the file is new, which a plain
        // O_CREAT would not reveal. EEXIST leads to an ordinary open, and existed later becomes
        // ERROR_ALREADY_EXISTS.
        fd = OpenNative(path, O_CLOEXEC | O_CREAT | O_EXCL, write, read);
        if (fd < 0 && errno == EEXIST) {
            existed = true;
            fd = OpenNative(path, O_CLOEXEC, write, read);
            truncate = disposition == CREATE_ALWAYS;
        }
        break;
    case OPEN_EXISTING:
        fd = OpenNative(path, O_CLOEXEC, write, read);
        break;
    case TRUNCATE_EXISTING:
        if (!write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        fd = OpenNative(path, O_CLOEXEC, write, read);
        truncate = true;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fd < 0) {
        SetLastErrorFromErrno(errno, path);
        return INVALID_HANDLE_VALUE;
    }
    struct stat info {};
    // open() accepts a directory for reading, so directories have to be caught after the open.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ShareRequest request{read, write, (shareMode & FILE_SHARE_READ) != 0, (shareMode & FILE_SHARE_WRITE) != 0};
    // An open with neither read nor write rights makes no claim, so it cannot end in a sharing
    // violation here.
    if ((read || write) && !ClaimShareMode(fd, request)) {
        ::close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Truncated only once the share check has passed.
    if (truncate && ::ftruncate(fd, 0) != 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        SetLastErrorFromErrno(error);
        return INVALID_HANDLE_VALUE;
    }
    // From here the FileObject closes the descriptor. It receives the path only with
    // FILE_FLAG_DELETE_ON_CLOSE, and its destructor then removes the file.
    HANDLE handle = InsertHandle(
        std::make_shared<FileObject>(fd, (flags & FILE_FLAG_DELETE_ON_CLOSE) ? std::string(path) : std::string()));
    // Set after InsertHandle, so that a successful CREATE_ALWAYS or OPEN_ALWAYS still reports that
    // the file was already there.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD disposition, DWORD flags, HANDLE templateFile) {
    if (!path) return CreateFileA(nullptr, access, shareMode, attributes, disposition, flags, templateFile);
    const std::string narrow = mv::ToNarrow(std::u16string_view(path, mv::WideLength(path)), CP_UTF8);
    return CreateFileA(narrow.c_str(), access, shareMode, attributes, disposition, flags, templateFile);
}

// Reads on until the buffer is full or the file ends, so a short count still returns TRUE. An
// OVERLAPPED only supplies the offset for pread, which leaves the file position alone; the call is
// synchronous either way.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, DWORD* read, LPOVERLAPPED overlapped) {
    if (read) *read = 0;
    auto object = LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    auto* bytes = static_cast<char*>(buffer);
    DWORD total = 0;
    std::uint64_t offset = overlapped ? Combine(overlapped->Offset, overlapped->OffsetHigh) : 0;
    while (total < size) {
        const ssize_t n = overlapped ? ::pread(object->fd(), bytes + total, size - total, static_cast<off_t>(offset + total))
                                     : ::read(object->fd(), bytes + total, size - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno(errno);
            return FALSE;
        }
        // End of file. With 10 bytes left and a size of 64, the first pass reads 10, the second
        // gets 0, and *read becomes 10.
        if (n == 0) break;
        total += static_cast<DWORD>(n);
    }
    if (read) *read = total;
    if (overlapped) overlapped->InternalHigh = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, DWORD* written, LPOVERLAPPED overlapped) {
    if (written) *written = 0;
    auto object = LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD total = 0;
    const std::uint64_t offset = overlapped ? Combine(overlapped->Offset, overlapped->OffsetHigh) : 0;
    // The system may accept only part of the data, so each pass sends what remains from bytes +
    // total.
    while (total < size) {
        const ssize_t n = overlapped
                              ? ::pwrite(object->fd(), bytes + total, size - total, static_cast<off_t>(offset + total))
                              : ::write(object->fd(), bytes + total, size - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno(errno);
            // Bytes from earlier passes are already written, so the caller learns how many even on
            // failure.
            if (written) *written = total;
            return FALSE;
        }
        total += static_cast<DWORD>(n);
    }
    if (written) *written = total;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
    auto object = LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const off_t position = ::lseek(object->fd(), distance.QuadPart, whence);
    if (position < 0) {
        // The method was checked above, so EINVAL here stands for a target before the start of the
        // file.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
        return FALSE;
    }
    if (newPosition) newPosition->QuadPart = position;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    LARGE_INTEGER move;
    // With distanceHigh the two halves form one signed 64-bit number: -1 and -10 give -10. The low
    // half passes through DWORD first, or its sign would spill into the high half. Without
    // distanceHigh, distance alone is sign-extended.
    move.QuadPart = distanceHigh ? static_cast<LONGLONG>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                         static_cast<DWORD>(distance))
                                 : distance;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(file, move, &position, method)) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = position.u.HighPart;
    // A low half of 0xFFFFFFFF is a valid position but equals INVALID_SET_FILE_POINTER, so the
    // cleared last error is what marks success.
    SetLastError(ERROR_SUCCESS);
    return position.u.LowPart;
}

BOOL SetEndOfFile(HANDLE file) {
    auto object = LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    // A seek by 0 only reads the current position, which becomes the new length. The file is cut
    // there, or extended with zeros if the position lies past its end.
    const off_t position = ::lseek(object->fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->fd(), position) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto object = LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    if (::fsync(object->fd()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    auto object = LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    struct stat info {};
    if (::fstat(object->fd(), &info) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    size->QuadPart = info.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.u.HighPart);
    // A size of 4 GiB minus 1 byte has a low half equal to INVALID_FILE_SIZE; the cleared last
    // error tells it from a failure.
    SetLastError(ERROR_SUCCESS);
    return size.u.LowPart;
}

namespace {

// FileObject::Lock returns its error as a value; this turns it into the BOOL and last error that
// Win32 callers expect. With wait set the call may block.
BOOL LockRange(HANDLE file, std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait) {
    auto object = LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    const DWORD error = object->Lock(offset, length, exclusive, wait);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL UnlockRange(HANDLE file, std::uint64_t offset, std::uint64_t length) {
    auto object = LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    const DWORD error = object->Unlock(offset, length);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD sizeLow, DWORD sizeHigh) {
    // Fixed to an exclusive lock that fails at once on a conflict; LockFileEx lets the caller
    // choose both.
    return LockRange(file, Combine(offsetLow, offsetHigh), Combine(sizeLow, sizeHigh), true, false);
}

BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD sizeLow, DWORD sizeHigh) {
    return UnlockRange(file, Combine(offsetLow, offsetHigh), Combine(sizeLow, sizeHigh));
}

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD sizeLow, DWORD sizeHigh, LPOVERLAPPED overlapped) {
    // The offset comes only from the OVERLAPPED, so unlike in ReadFile it is required.
    if (!overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Flags of 0 mean a shared lock that waits: blocking is the default and
    // LOCKFILE_FAIL_IMMEDIATELY turns it off.
    return LockRange(file, Combine(overlapped->Offset, overlapped->OffsetHigh), Combine(sizeLow, sizeHigh),
                     (flags & LOCKFILE_EXCLUSIVE_LOCK) != 0, (flags & LOCKFILE_FAIL_IMMEDIATELY) == 0);
}

BOOL UnlockFileEx(HANDLE file, DWORD, DWORD sizeLow, DWORD sizeHigh, LPOVERLAPPED overlapped) {
    if (!overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The range must equal a locked one in offset and length, because FileObject::Unlock does not
    // release parts.
    return UnlockRange(file, Combine(overlapped->Offset, overlapped->OffsetHigh), Combine(sizeLow, sizeHigh));
}
