#pragma once
// Where a user's COM processes meet: a folder that only the user can enter
// (made 0700, refused when another user owns it or others may enter it),
// holding one Unix socket per served class. Every connection is checked both
// ways: the peer must run as the same user (SO_PEERCRED).
//
// The folder is $MEROVANCE_COM_RUNTIME when set, else "merovance-com" in
// $XDG_RUNTIME_DIR, else /tmp/merovance-com-<uid>.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/guid.h"

namespace mv::com {

// The folder, made when missing; empty when it is missing and cannot be
// made, or is not safe to use.
std::string RuntimeFolder();
// The same, with why it is unusable in problem (else empty).
std::string RuntimeFolder(std::string* problem);
// The socket of a class in the folder ("" when the folder is unusable or
// too long a path for a socket).
std::string ClassEndpoint(REFCLSID clsid);
std::string ClassEndpoint(REFCLSID clsid, std::string* problem);

// A listening socket bound at path (a stale file there is replaced); -1 on failure.
int ListenAt(const std::string& path);
// A connected socket whose peer runs as this user; -1 otherwise.
int ConnectTo(const std::string& path);
// Whether the socket's peer runs as this process's user.
bool PeerIsSameUser(int socket);

// One whole frame; false when the connection is gone.
bool SendFrame(int socket, const std::vector<std::uint8_t>& message);
// The next frame into message; false at the end of the connection, on a
// short read, or for a length over the limit (refused before allocating).
bool ReceiveFrame(int socket, std::vector<std::uint8_t>& message);

// The frames of one socket, read through a buffer so that small frames
// arriving together cost one read. One thread at a time reads through it.
class FrameReader {
public:
    // The next whole frame, valid until the next call; false at the end of the
    // connection, on a short read, or for a length over the limit (refused
    // before allocating).
    bool Next(int socket, const std::uint8_t** data, std::size_t* size);

private:
    // Makes sure that `wanted` bytes from begin_ on are buffered.
    bool Fill(int socket, std::size_t wanted);

    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace mv::com
