#pragma once
// The thin layer over the C run-time file calls that every file-using
// subsystem shares: opens that throw the right FileException, two stream
// helpers, a fixed-size path buffer and a text-file reader.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/file_exceptions.h"

namespace mv {

// Stream files.
//
// Opens the file under the share flag (_SH_DENYNO, ...); a missing file is first created empty (an existing one is
// never created again nor truncated). Throws TooManyFilesOpened when no
// stream is left, else the exception ThrowFileErrorFromErrno picks.
std::FILE* OpenSharedFile(const char* name, const char* mode, int shareFlag);
// The run time's plain open: null on failure, nothing thrown.
std::FILE* OpenFile(const char* name, const char* mode);
// A stream on a newly created file (read and write, permissions read and
// write), or null when the file already exists. Other failures throw.
std::FILE* CreateNewFile(const char* name, const char* mode);
// The stream's length in bytes; its position is kept.
long FileLength(std::FILE* stream);
// Flushes the stream and commits the file to disk: 0 when both succeed, EOF
// when the flush fails (nothing is committed then), -1 when the commit fails.
int FlushAndCommit(std::FILE* stream);

// Descriptor files (binary). The descriptor opens never pick a subclass.
//
// Read-only; on failure FileException(name) with error number 0.
int OpenFileReadOnly(const char* name);
// Read and write; on failure FileException(name, errno).
int OpenFileForUpdate(const char* name);
// Read and write, created when missing and truncated when present; on failure
// FileException(name, errno).
int CreateFileTruncated(const char* name);

// A narrow path of at most 512 characters, always NUL-terminated.
class PathBuffer {
public:
    static constexpr std::size_t kCapacity = 512;

    PathBuffer() { path_[0] = '\0'; }
    explicit PathBuffer(const char* path) { Assign(path); }

    // Copies at most 512 characters.
    void Assign(const char* path);
    // The directory, a separator unless the directory is empty or already
    // ends with one ("/" or "\"), then the name; cut at 512 characters.
    static PathBuffer Join(const char* directory, const char* name);

    const char* c_str() const { return path_; }
    std::size_t size() const;

private:
    char path_[kCapacity + 1];
};

// Reads and writes text files as lists of narrow lines.
class StdfileTool {
public:
    virtual ~StdfileTool() = default;
    // Appends the file's LF-separated lines (without their line breaks; CR LF
    // counts as LF) to lines. False, with lines untouched, when the file cannot
    // be opened; false too when reading fails. An empty line inside the file is
    // an empty entry; nothing follows a final LF.
    virtual bool ReadFile(const char* path, std::vector<std::string>& lines);
    // Write each line followed by CR LF, truncating or appending.
    virtual bool WriteFile(const char* path, const std::vector<std::string>& lines);
    virtual bool AppendFile(const char* path, const std::vector<std::string>& lines);

private:
    bool Write(const char* path, const char* mode, const std::vector<std::string>& lines);
};

}  // namespace mv
