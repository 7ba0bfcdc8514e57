#pragma once
// Blocking socket I/O on POSIX descriptors. Sends never raise SIGPIPE (a peer
// that went away is an error like any other), and a socket given time-outs
// fails a stalled send or receive instead of blocking for ever.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace mv::net {

// A failed or timed-out socket call; what() names the call and the cause.
class SocketError : public std::runtime_error {
public:
    SocketError(const std::string& what, int error) : std::runtime_error(what), error_(error) {}
    // The errno value of the failure (EAGAIN for a time-out).
    int Error() const { return error_; }

private:
    int error_;
};

// Sends every byte, retrying interrupted and partial sends.
void SendAll(int socket, const void* bytes, std::size_t count);
inline void SendAll(int socket, const std::string& bytes) { SendAll(socket, bytes.data(), bytes.size()); }

// Receives up to count bytes; 0 when the peer closed its side.
std::size_t ReceiveSome(int socket, void* buffer, std::size_t count);

// A connected TCP socket to 127.0.0.1 at the port, or -1.
int ConnectToLoopback(unsigned short port);

// Send and receive time-outs of the socket; 0 waits for ever.
void SetIoTimeouts(int socket, unsigned milliseconds);

// Ends both directions so that a call blocked on the socket in another
// thread returns; the descriptor stays open for its owner to close.
void ShutdownSocket(int socket) noexcept;
void CloseSocket(int socket) noexcept;

}  // namespace mv::net
