// Temporary paths and whole-file operations.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/codepage.h"
#include "platform/win32/errno_mapping.h"
#include "platform/win32/files.h"
#include "platform/win32/text.h"

using namespace mv::win32;

namespace {

std::string Narrow(LPCWSTR text) { return mv::ToNarrow(std::u16string_view(text, mv::WideLength(text)), CP_UTF8); }

// The first variable that is set and not empty wins. The result always ends in a slash, so callers
// can append a name directly.
std::string TempFolder() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            std::string folder(value);
            if (folder.back() != '/') folder += '/';
            return folder;
        }
    }
    return "/tmp/";
}

// Copies text with its NUL when it fits: the length without the NUL;
// otherwise the size needed with the NUL, the buffer untouched.
template <class C>
DWORD CopyOrMeasure(const std::basic_string<C>& text, DWORD size, C* buffer) {
    // The two results can be told apart by size: "/tmp/" needs 6, so a size of 6 copies and
    // returns 5, while a size of 5 returns 6.
    if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(C));
    return static_cast<DWORD>(text.size());
}

// Upper case without leading zeros, so 0x2F gives "2F". Eight digits and the NUL are the most a
// 32-bit number needs.
std::string HexName(UINT number) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", number);
    return hex;
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) { return CopyOrMeasure(TempFolder(), size, buffer); }

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
    // Converted before measuring, so the size and result count WCHARs and not UTF-8 bytes.
    return CopyOrMeasure(mv::ToWide(TempFolder(), CP_UTF8), size, buffer);
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer) {
    if (!folder || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base(folder);
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    // At most three characters of the prefix are used, as on Windows.
    if (prefix) base.append(prefix, std::min<std::size_t>(std::strlen(prefix), 3));
    struct stat info {};
    if (::stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // Strictly less, to leave room for the NUL. The caller's buffer has no size argument and must
    // hold MAX_PATH characters.
    auto fits = [&](const std::string& name) { return name.size() < MAX_PATH; };
    // A number given by the caller only forms a name: no file is created and none is looked for.
    // The name takes the low 16 bits but the full number is returned, so 0x12345 gives "2345.tmp"
    // and returns 0x12345.
    if (unique != 0) {
        const std::string name = base + HexName(unique & 0xFFFF) + ".tmp";
        if (!fits(name)) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::memcpy(buffer, name.c_str(), name.size() + 1);
        return unique;
    }
    // Numbers of 16 bits as on Windows, starting from a per-process point.
    static std::atomic<UINT> counter{(static_cast<UINT>(::getpid()) * 2654435761u + GetTickCount()) & 0xFFFF};
    // As many attempts as there are 16-bit numbers, so a single caller goes round them once before
    // giving up. Threads share the atomic counter and draw different numbers.
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        const UINT number = (counter++ & 0xFFFF);
        // Skipped because a return value of 0 means failure.
        if (number == 0) continue;
        const std::string name = base + HexName(number) + ".tmp";
        if (!fits(name)) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        // O_EXCL makes the check and the creation one step, so two processes cannot both obtain
        // the same name. The empty file stays behind to reserve it.
        const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            std::memcpy(buffer, name.c_str(), name.size() + 1);
            return number;
        }
        // Only a taken name is worth another number; an error such as a missing permission would
        // recur each time.
        if (errno != EEXIST) {
            SetLastErrorFromErrno(errno, name.c_str());
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR buffer) {
    if (!folder || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char narrow[MAX_PATH * 4];
    const std::string prefixText = prefix ? Narrow(prefix) : std::string();
    const UINT result = GetTempFileNameA(Narrow(folder).c_str(), prefix ? prefixText.c_str() : nullptr, unique, narrow);
    if (result == 0) return 0;
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so a name that passed the MAX_PATH
    // test as bytes also fits the caller's buffer of MAX_PATH WCHARs.
    const std::u16string wide = mv::ToWide(narrow, CP_UTF8);
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return result;
}

DWORD GetFileAttributesA(LPCSTR path) {
    struct stat info {};
    if (!path || ::stat(path, &info) != 0) {
        // A null path never reached stat, so errno says nothing about it and EINVAL stands in.
        SetLastErrorFromErrno(path ? errno : EINVAL, path);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Asks whether this process may write, not what the mode bits say, so the answer can differ
    // between users.
    if (::access(path, W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    // The leading dot is the Unix convention for hidden files; "." and ".." are folders in their
    // own right and are left out.
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it appears when no other attribute was
    // found.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD GetFileAttributesW(LPCWSTR path) { return GetFileAttributesA(path ? Narrow(path).c_str() : nullptr); }

BOOL DeleteFileA(LPCSTR path) {
    struct stat info {};
    // lstat does not follow links, so a link to a directory is not refused here and unlink removes
    // the link itself.
    if (path && ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!path || ::unlink(path) != 0) {
        SetLastErrorFromErrno(path ? errno : EINVAL, path);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) { return DeleteFileA(path ? Narrow(path).c_str() : nullptr); }

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    namespace fs = std::filesystem;
    if (!from || !to) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::error_code error;
    fs::copy_file(from, to, failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, error);
    if (error) {
        SetLastError(error.value() == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(error.value()));
        // ENOENT can come from either side. If the source exists, the destination path is the one
        // at fault, and that path goes along with the error.
        if (error.value() == ENOENT) SetLastErrorFromErrno(ENOENT, fs::exists(from) ? to : from);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    if (!from || !to) return CopyFileA(nullptr, nullptr, failIfExists);
    return CopyFileA(Narrow(from).c_str(), Narrow(to).c_str(), failIfExists);
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    if (!from || !to || (flags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat info {};
    // rename() silently replaces an existing file, so this has to be tested beforehand. With lstat
    // even a dangling link counts as existing.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::lstat(to, &info) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::rename(from, to) == 0) return TRUE;
    // rename() cannot cross file systems, so the move becomes a copy and a delete. The source is
    // deleted only after the copy has succeeded, and the copy follows the same rule on replacing.
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED)) {
        if (!CopyFileA(from, to, (flags & MOVEFILE_REPLACE_EXISTING) ? FALSE : TRUE)) return FALSE;
        return DeleteFileA(from);
    }
    SetLastErrorFromErrno(errno, ::lstat(from, &info) == 0 ? to : from);
    return FALSE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (!from || !to) return MoveFileExA(nullptr, nullptr, flags);
    return MoveFileExA(Narrow(from).c_str(), Narrow(to).c_str(), flags);
}

// May cross file systems, but fails if the target exists, since MOVEFILE_REPLACE_EXISTING is not
// passed.
BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    if (!path || ::mkdir(path, 0777) != 0) {
        // ERROR_PATH_NOT_FOUND covers a null path and a missing parent; the next line replaces it
        // for other errors.
        SetLastError(path && errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
        if (path && errno != EEXIST && errno != ENOENT) SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes) {
    return CreateDirectoryA(path ? Narrow(path).c_str() : nullptr, attributes);
}

BOOL RemoveDirectoryA(LPCSTR path) {
    // rmdir removes only empty directories, so nothing inside is ever deleted.
    if (!path || ::rmdir(path) != 0) {
        SetLastErrorFromErrno(path ? errno : EINVAL, path);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) { return RemoveDirectoryA(path ? Narrow(path).c_str() : nullptr); }

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) {
        SetLastErrorFromErrno(error.value());
        return 0;
    }
    // Works on the text alone: "/a/b/../c" becomes "/a/c" even if b is a link or does not exist.
    const std::string text = full.lexically_normal().string();
    const DWORD result = CopyOrMeasure(text, size, buffer);
    if (filePart && result < size) {
        // The part after the last slash: in "/usr/lib" the slash is at 4, so the pointer is buffer
        // + 5. A path ending in a slash has no file part and gives null.
        const auto slash = text.find_last_of('/');
        *filePart = slash + 1 < text.size() ? buffer + slash + 1 : nullptr;
    }
    return result;
}

namespace {

// Serves both the short and the long form, which are the path as given. It must exist; otherwise
// the result is 0 with an error.
DWORD SamePathIfItExists(LPCSTR path, LPSTR buffer, DWORD size) {
    struct stat info {};
    if (!path || ::stat(path, &info) != 0) {
        SetLastErrorFromErrno(path ? errno : EINVAL, path);
        return 0;
    }
    return CopyOrMeasure(std::string(path), size, buffer);
}

}  // namespace

DWORD GetShortPathNameA(LPCSTR path, LPSTR buffer, DWORD size) { return SamePathIfItExists(path, buffer, size); }

DWORD GetLongPathNameA(LPCSTR path, LPSTR buffer, DWORD size) { return SamePathIfItExists(path, buffer, size); }
