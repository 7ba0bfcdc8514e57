/*
 * Wraps the C stream calls so that a failed or short operation becomes an exception chosen by
 * errno.
 */
#include "engine/dictionary/checked_file_io.h"

#include <cerrno>

#include "engine/base/file_exceptions.h"

namespace mv {
namespace {

[[noreturn]] void ThrowWriteError(const char* fileName) {
    if (errno == ENOSPC) throw FileNoSpaceError(fileName);
    ThrowFileErrorFromErrno(fileName);
}

}  // namespace

void WriteOrThrow(const void* buffer, std::size_t itemSize, std::size_t itemCount, std::FILE* stream, const char* fileName) {
    // A short write need not set errno, and an ENOSPC left by some earlier call would then be
    // taken for a full disk.
    errno = 0;
    if (std::fwrite(buffer, itemSize, itemCount, stream) < itemCount) ThrowWriteError(fileName);
}

void SeekOrThrow(std::FILE* stream, long offset, int origin, const char* fileName) {
    errno = 0;
    if (std::fseek(stream, offset, origin) != 0) ThrowWriteError(fileName);
}

void ReadOrThrow(void* buffer, std::size_t itemSize, std::size_t itemCount, std::FILE* stream, const char* fileName) {
    // Reaching the end of the file does not set errno, so the 0 stored here is what tells that
    // case from a read error.
    errno = 0;
    if (std::fread(buffer, itemSize, itemCount, stream) < itemCount) ThrowFileErrorFromErrno(fileName);
}

}  // namespace mv
