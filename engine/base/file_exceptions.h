#pragma once
// Exceptions of the file layer, thrown and caught by value. Each carries the
// C run-time error number of the failure and the file's name.

#include <cstdint>
#include <string>

#include "platform/win32/types.h"

namespace mv {

class FileException {
public:
    // Names longer than this are cut to their first 257 characters and "...".
    static constexpr std::size_t kMaxNameLength = 260;

    FileException(const char* fileName, std::int32_t errorNumber, DWORD osError = 0) noexcept;
    explicit FileException(const char* fileName = nullptr) noexcept : FileException(fileName, 0) {}
    FileException(const std::string& fileName, std::int32_t errorNumber, DWORD osError = 0) noexcept
        : FileException(fileName.c_str(), errorNumber, osError) {}
    // Polymorphic, so that a handler for the base can tell the subclass.
    virtual ~FileException() = default;
    FileException(const FileException&) noexcept = default;
    FileException& operator=(const FileException&) noexcept = default;

    // errno of the failure, 0 when none is known.
    std::int32_t ErrorNumber() const noexcept { return errorNumber_; }
    const char* FileName() const noexcept { return fileName_; }
    // Operating-system error code where the layer below gave one, else 0.
    DWORD OsError() const noexcept { return osError_; }

private:
    std::int32_t errorNumber_;
    char fileName_[kMaxNameLength + 1];
    DWORD osError_;
};

// errno 13.
class FileAccessDenied : public FileException {
public:
    explicit FileAccessDenied(const char* fileName = nullptr) noexcept : FileException(fileName, 13) {}
};

// errno 24, or no stream was left to open.
class TooManyFilesOpened : public FileException {
public:
    explicit TooManyFilesOpened(const char* fileName = nullptr) noexcept : FileException(fileName, 24) {}
};

// errno 28, or a write came up short.
class FileNoSpaceError : public FileException {
public:
    explicit FileNoSpaceError(const char* fileName = nullptr) noexcept : FileException(fileName, 28) {}
};

// A file that must exist does not.
class FileNotFoundException : public FileException {
public:
    explicit FileNotFoundException(const char* fileName = nullptr) noexcept : FileException(fileName, 0) {}
};

// A file's contents are not valid.
class CorruptFile : public FileException {
public:
    explicit CorruptFile(const char* fileName = nullptr) noexcept : FileException(fileName, 0) {}
};

// A compiled dictionary is not in the format its reader expects.
class CorruptDictionary : public FileException {
public:
    explicit CorruptDictionary(const char* fileName = nullptr) noexcept : FileException(fileName, 0) {}
};

// Reads the calling thread's errno and throws the matching file exception:
// FileAccessDenied (13), TooManyFilesOpened (24), FileNoSpaceError (28), else
// FileException with that number.
[[noreturn]] void ThrowFileErrorFromErrno(const char* fileName);

// A shortcut (symbolic link) could not be resolved. Not a FileException.
class SymlinkException {
public:
    static constexpr std::size_t kMaxPathLength = 259;

    SymlinkException(HRESULT result, const char* path) noexcept;

    HRESULT Result() const noexcept { return result_; }
    const char* Path() const noexcept { return path_; }

private:
    HRESULT result_;
    char path_[kMaxPathLength + 1];
};

}  // namespace mv
