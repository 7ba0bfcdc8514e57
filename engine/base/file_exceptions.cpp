#include "engine/base/file_exceptions.h"

#include <cerrno>
#include <cstring>

namespace mv {

namespace {

// Copies name into a buffer of capacity + 1 bytes; a longer name keeps its
// first capacity - 3 characters followed by "...".
void StoreName(char* buffer, std::size_t capacity, const char* name) noexcept {
    if (!name) {
        buffer[0] = '\0';
        return;
    }
    std::size_t length = std::strlen(name);
    if (length <= capacity) {
        std::memcpy(buffer, name, length + 1);
        return;
    }
    std::memcpy(buffer, name, capacity - 3);
    std::memcpy(buffer + capacity - 3, "...", 4);
}

}  // namespace

FileException::FileException(const char* fileName, std::int32_t errorNumber, DWORD osError) noexcept
    : errorNumber_(errorNumber), osError_(osError) {
    StoreName(fileName_, kMaxNameLength, fileName);
}

void ThrowFileErrorFromErrno(const char* fileName) {
    int error = errno;
    switch (error) {
    case EACCES:
        throw FileAccessDenied(fileName);
    case EMFILE:
        throw TooManyFilesOpened(fileName);
    case ENOSPC:
        throw FileNoSpaceError(fileName);
    default:
        throw FileException(fileName, error);
    }
}

SymlinkException::SymlinkException(HRESULT result, const char* path) noexcept : result_(result) {
    // The path is kept as far as it fits; it names the link being resolved.
    std::size_t length = path ? ::strnlen(path, kMaxPathLength) : 0;
    if (length) std::memcpy(path_, path, length);
    path_[length] = '\0';
}

}  // namespace mv
