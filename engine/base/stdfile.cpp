/*
 * Opens, creates, measures and commits files through the C run time and POSIX calls, and turns
 * failures of the throwing openers into the exceptions of file_exceptions.h. The openers hand back
 * a bare stream or descriptor, so closing it falls to the caller. PathBuffer cuts long text
 * instead of failing. StdfileTool works differently: it owns its stream for the length of one call
 * and reports trouble as false.
 */
#include "engine/base/stdfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/win32/crt_io.h"

namespace mv {

namespace {

// Mode 0666 before the process umask takes its bits away: a umask of 022 leaves 0644.
constexpr mode_t kReadWritePermissions = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// Deleter for the streams StdfileTool owns. It drops the result of fclose, which is why Write
// closes its stream itself.
struct CloseStream {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

}  // namespace

std::FILE* OpenSharedFile(const char* name, const char* mode, int shareFlag) {
    if (std::FILE* stream = _fsopen(name, mode, shareFlag)) return stream;
    if (errno == ENOENT) {
        // Only a missing file is created, exclusively, so that an existing
        // file that merely failed to open (a sharing conflict, say) is never
        // truncated.
        int fd = _sopen(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, shareFlag);
        // The descriptor served to create the empty file; the open below gives the stream the
        // caller's mode. If another process created the file first, the exclusive create fails and
        // that open still finds the file.
        if (fd >= 0) _close(fd);
    }
    // No system error has the number -1, so finding it unchanged after a failed open means no
    // error was reported, which is taken as having run out of streams.
    errno = -1;
    if (std::FILE* stream = _fsopen(name, mode, shareFlag)) return stream;
    if (errno == -1) throw TooManyFilesOpened(name);
    ThrowFileErrorFromErrno(name);
}

std::FILE* OpenFile(const char* name, const char* mode) { return std::fopen(name, mode); }

std::FILE* CreateNewFile(const char* name, const char* mode) {
    int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kReadWritePermissions);
    if (fd < 0) {
        if (errno == EEXIST) return nullptr;
        ThrowFileErrorFromErrno(name);
    }
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        // close may overwrite errno, and the exception must be picked from the failure of fdopen.
        int error = errno;
        ::close(fd);
        errno = error;
        ThrowFileErrorFromErrno(name);
    }
    return stream;
}

long FileLength(std::FILE* stream) {
    // Measured by seeking to the end and back. A successful seek also clears the stream's
    // end-of-file mark.
    off_t position = ::ftello(stream);
    ::fseeko(stream, 0, SEEK_END);
    off_t length = ::ftello(stream);
    ::fseeko(stream, position, SEEK_SET);
    return static_cast<long>(length);
}

// The order matters: fflush hands the buffered bytes to the system, and fsync can commit just what
// the system already has.
int FlushAndCommit(std::FILE* stream) {
    if (std::fflush(stream) == EOF) return EOF;
    if (::fsync(::fileno(stream)) != 0) return -1;
    return 0;
}

int OpenFileReadOnly(const char* name) {
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileException(name);
    return fd;
}

int OpenFileForUpdate(const char* name) {
    int fd = ::open(name, O_RDWR | O_CLOEXEC);
    if (fd < 0) throw FileException(name, errno);
    return fd;
}

int CreateFileTruncated(const char* name) {
    int fd = ::open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kReadWritePermissions);
    if (fd < 0) throw FileException(name, errno);
    return fd;
}

void PathBuffer::Assign(const char* path) {
    // Reads no further than 512 characters, so a path of 600 keeps its first 512 and the NUL goes
    // into the extra last element. Null gives an empty path.
    std::size_t length = path ? ::strnlen(path, kCapacity) : 0;
    if (length) std::memcpy(path_, path, length);
    path_[length] = '\0';
}

PathBuffer PathBuffer::Join(const char* directory, const char* name) {
    // Joined at full length first, then cut by Assign: "a" and "b" give "a/b", while a directory
    // of 510 characters leaves room for the slash and one character of the name.
    std::string joined = directory ? directory : "";
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined.push_back('/');
    if (name) joined += name;
    return PathBuffer(joined.c_str());
}

std::size_t PathBuffer::size() const { return std::strlen(path_); }

bool StdfileTool::ReadFile(const char* path, std::vector<std::string>& lines) {
    try {
        std::unique_ptr<std::FILE, CloseStream> stream(std::fopen(path, "rb"));
        if (!stream) return false;
        // Lines gather here first, so a read error halfway leaves the caller's list as it was.
        std::vector<std::string> read;
        std::string line;
        bool pending = false;
        int c;
        while ((c = std::getc(stream.get())) != EOF) {
            if (c == '\n') {
                // Text mode: CR LF arrives as LF.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                read.push_back(std::move(line));
                line.clear();
                pending = false;
            } else {
                line.push_back(static_cast<char>(c));
                pending = true;
            }
        }
        if (std::ferror(stream.get())) return false;
        // A last line without LF still counts: "a\nb" gives two entries, "a\n" just one. Such a
        // line keeps a trailing CR, since CR is dropped only before LF.
        if (pending) read.push_back(std::move(line));
        lines.insert(lines.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        return true;
    } catch (...) {
        return false;
    }
}

bool StdfileTool::WriteFile(const char* path, const std::vector<std::string>& lines) {
    return Write(path, "wb", lines);
}

bool StdfileTool::AppendFile(const char* path, const std::vector<std::string>& lines) {
    return Write(path, "ab", lines);
}

bool StdfileTool::Write(const char* path, const char* mode, const std::vector<std::string>& lines) {
    std::unique_ptr<std::FILE, CloseStream> stream(std::fopen(path, mode));
    if (!stream) return false;
    for (const std::string& line : lines) {
        if (std::fwrite(line.data(), 1, line.size(), stream.get()) != line.size()) return false;
        if (std::fputs("\r\n", stream.get()) == EOF) return false;
    }
    // fclose writes out what is still buffered, so a full disk may show up only here. The stream
    // is released first, or the deleter would close it a second time.
    return std::fclose(stream.release()) == 0;
}

}  // namespace mv
