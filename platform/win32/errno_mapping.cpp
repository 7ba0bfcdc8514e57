/*
 * Turns errno values into Win32 error numbers and stores them as the last error. ErrorFromErrno is
 * a plain table; SetLastErrorFromErrno adds a look at the file system for ENOENT.
 */
#include "platform/win32/errno_mapping.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/win32/last_error.h"

namespace mv::win32 {

DWORD ErrorFromErrno(int error) {
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EIO: return ERROR_READ_FAULT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    // An errno without an entry becomes ERROR_INVALID_FUNCTION, never success.
    default: return ERROR_INVALID_FUNCTION;
    }
}

void SetLastErrorFromErrno(int error, const char* path) {
    DWORD code = ErrorFromErrno(error);
    if (error == ENOENT && path) {
        std::string folder(path);
        const auto slash = folder.find_last_of('/');
        // For "/a/b/c.txt", "/a/b" is tested. A bare name or a file directly under the root has no
        // folder worth testing and stays ERROR_FILE_NOT_FOUND.
        if (slash != std::string::npos && slash > 0) {
            folder.resize(slash);
            struct stat info {};
            if (::stat(folder.c_str(), &info) != 0) code = ERROR_PATH_NOT_FOUND;
        }
    }
    SetLastError(code);
}

}  // namespace mv::win32
