#pragma once
// Buffered file operations that throw the matching file exception instead of
// reporting a short count; each names the file in its exception.

#include <cstddef>
#include <cstdio>

namespace mv {

// A short write throws FileNoSpaceError when the disk is full, else the
// exception ThrowFileErrorFromErrno picks.
void WriteOrThrow(const void* buffer, std::size_t itemSize, std::size_t itemCount, std::FILE* stream, const char* fileName);
void SeekOrThrow(std::FILE* stream, long offset, int origin, const char* fileName);
// A short read (also at the end of the file) throws the exception
// ThrowFileErrorFromErrno picks.
void ReadOrThrow(void* buffer, std::size_t itemSize, std::size_t itemCount, std::FILE* stream, const char* fileName);

}  // namespace mv
