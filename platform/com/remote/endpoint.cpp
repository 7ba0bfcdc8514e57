/*
 * Finds the per-user folder and a class's socket path in it, opens listening and connected Unix
 * sockets there, and moves length-prefixed frames over them. The folder is judged anew each time a
 * path is asked for, and a problem travels back as text beside an empty path. A frame is a 32-bit
 * length in the machine's own byte order, then that many bytes. Sending loops until both parts are
 * out; buffered reading keeps the bytes beyond the current frame for the next call.
 */
#include "platform/com/remote/endpoint.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/com/remote/wire.h"

namespace mv::com {

namespace {

// Empty when the folder is ours to use, else why it is not.
std::string MakeOwnFolder(const std::string& path) {
    const std::string named = "the COM runtime folder \"" + path + "\"";
    // A folder that already exists goes through the same checks below as one just made.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return named + " could not be made: " + std::strerror(errno);
    struct stat info {};
    // lstat looks at the path itself; stat would follow a link and report its target, so the link
    // test could not match.
    if (lstat(path.c_str(), &info) != 0) return named + " cannot be read: " + std::strerror(errno);
    // Somebody else's folder, a link, or one others may enter is not ours to use.
    if (S_ISLNK(info.st_mode)) return named + " is a symbolic link; it must be a folder of its own";
    if (!S_ISDIR(info.st_mode)) return named + " is not a folder";
    if (info.st_uid != geteuid())
        return named + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    // Any permission bit for group or others refuses the folder: 0750 & 077 leaves 050, while 0700
    // leaves 0.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return named + " may be entered by other users (mode " + mode + "); it must have mode 0700";
    }
    return {};
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The terminating null must fit too, so a path as long as sun_path is already too long.
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool ReadAll(int socket, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = recv(socket, data, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::string RuntimeFolder() {
    std::string problem;
    return RuntimeFolder(&problem);
}

std::string RuntimeFolder(std::string* problem) {
    std::string folder;
    // A variable that is set but empty counts as unset, here and for XDG_RUNTIME_DIR.
    if (const char* chosen = std::getenv("MEROVANCE_COM_RUNTIME"); chosen && *chosen) {
        folder = chosen;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        folder = std::string(runtime) + "/merovance-com";
    } else {
        folder = "/tmp/merovance-com-" + std::to_string(geteuid());
    }
    *problem = MakeOwnFolder(folder);
    return problem->empty() ? folder : std::string();
}

std::string ClassEndpoint(REFCLSID clsid) {
    std::string problem;
    return ClassEndpoint(clsid, &problem);
}

std::string ClassEndpoint(REFCLSID clsid, std::string* problem) {
    const std::string folder = RuntimeFolder(problem);
    if (folder.empty()) return {};
    std::string path = folder + "/" + FormatGuid(clsid);
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        *problem = "the COM runtime folder \"" + folder + "\" is too long: its sockets' paths would have " +
                   std::to_string(path.size()) + " bytes, and a socket's path may have at most " +
                   std::to_string(sizeof(sockaddr_un::sun_path) - 1) + " (set MEROVANCE_COM_RUNTIME to a shorter one)";
        return {};
    }
    return path;
}

int ListenAt(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, &address)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // bind fails on a path that exists, even when no process listens there any more. A missing
    // file is fine, so the result is ignored.
    unlink(path.c_str());
    // The mode is narrowed between bind and listen, before any client can connect.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int ConnectTo(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, &address)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !PeerIsSameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool PeerIsSameUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
    return peer.uid == geteuid();
}

bool SendFrame(int socket, const std::vector<std::uint8_t>& message) {
    // Refused before a byte goes out, so the stream still stands at a frame boundary.
    if (message.size() > wire::kMaxFrameBytes) return false;
    const auto length = static_cast<std::uint32_t>(message.size());
    // Length and message in one call; callers send each frame under their
    // connection's send lock.
    iovec parts[2] = {{const_cast<std::uint32_t*>(&length), sizeof length},
                      {const_cast<std::uint8_t*>(message.data()), message.size()}};
    msghdr header{};
    header.msg_iov = parts;
    header.msg_iovlen = 2;
    std::size_t left = sizeof length + message.size();
    while (left > 0) {
        // With MSG_NOSIGNAL a peer that has gone yields an error here instead of a SIGPIPE that
        // could end the process.
        const ssize_t written = sendmsg(socket, &header, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        left -= static_cast<std::size_t>(written);
        // A partial send: step over what went.
        auto done = static_cast<std::size_t>(written);
        // For a 10-byte message, 6 bytes sent use up the 4-byte length and leave done at 2, so the
        // second part moves on by 2 and keeps 8. An empty message's second part has length 0 and
        // is dropped along with the length.
        while (header.msg_iovlen > 0 && done >= header.msg_iov[0].iov_len) {
            done -= header.msg_iov[0].iov_len;
            ++header.msg_iov;
            --header.msg_iovlen;
        }
        if (header.msg_iovlen > 0) {
            header.msg_iov[0].iov_base = static_cast<std::uint8_t*>(header.msg_iov[0].iov_base) + done;
            header.msg_iov[0].iov_len -= done;
        }
    }
    return true;
}

namespace {

// Read in pieces of this size. A buffer grown for a larger frame is kept
// for the next one up to kKeepBytes (fresh pages cost more than the copy),
// and given back above that once its frame was taken.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kKeepBytes = 4 * 1024 * 1024;

}  // namespace

bool FrameReader::Fill(int socket, std::size_t wanted) {
    if (end_ - begin_ >= wanted) return true;
    // Too little room behind begin_: the unread bytes move to the front, of a larger buffer if
    // needed. With capacity 65536, begin_ 65000 and end_ 65500, wanting 1004 bytes finds room for
    // 536, so the 500 held bytes move down.
    if (capacity_ - begin_ < wanted) {
        const std::size_t held = end_ - begin_;
        if (capacity_ < wanted) {
            std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[wanted]);
            if (held > 0) std::memcpy(grown.get(), buffer_.get() + begin_, held);
            buffer_ = std::move(grown);
            capacity_ = wanted;
        } else if (held > 0) {
            std::memmove(buffer_.get(), buffer_.get() + begin_, held);
        }
        begin_ = 0;
        end_ = held;
    }
    while (end_ - begin_ < wanted) {
        // Asks for all the free room, not just what is wanted, which brings in following frames
        // with the same read.
        const ssize_t got = recv(socket, buffer_.get() + end_, capacity_ - end_, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        end_ += static_cast<std::size_t>(got);
    }
    return true;
}

bool FrameReader::Next(int socket, const std::uint8_t** data, std::size_t* size) {
    // Resetting waits until this call because the previous frame's data pointer still points into
    // the buffer. The first call, with capacity 0, allocates here.
    if (begin_ == end_) {
        begin_ = end_ = 0;
        if (capacity_ < kReadChunk || capacity_ > kKeepBytes) {
            buffer_.reset(new std::uint8_t[kReadChunk]);
            capacity_ = kReadChunk;
        }
    }
    std::uint32_t length = 0;
    if (!Fill(socket, sizeof length)) return false;
    std::memcpy(&length, buffer_.get() + begin_, sizeof length);
    if (length > wire::kMaxFrameBytes) return false;
    // begin_ still stands at the length, so both are wanted together. Fill may move or replace the
    // buffer, so the data pointer is taken only afterwards.
    if (!Fill(socket, sizeof length + length)) return false;
    *data = buffer_.get() + begin_ + sizeof length;
    *size = length;
    begin_ += sizeof length + length;
    return true;
}

// Reads exactly one frame and leaves later bytes in the socket. It can't see bytes a FrameReader
// has already buffered, so the two must not be mixed on one socket.
bool ReceiveFrame(int socket, std::vector<std::uint8_t>& message) {
    std::uint32_t length = 0;
    if (!ReadAll(socket, reinterpret_cast<std::uint8_t*>(&length), sizeof length)) return false;
    if (length > wire::kMaxFrameBytes) return false;
    message.resize(length);
    return ReadAll(socket, message.data(), length);
}

}  // namespace mv::com
