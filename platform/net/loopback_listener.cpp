/*
 * Holds one listening socket that one thread can wait on while another shuts it down. The mutex
 * guards the descriptor and shut_ but is not held during the blocking accept, so Shutdown can get
 * in and wake it. Close frees the descriptor and belongs after the accepting thread has finished.
 */
#include "platform/net/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/net/socket_io.h"

namespace mv::net {

LoopbackListener::~LoopbackListener() { Close(); }

std::uint16_t LoopbackListener::BindAndListen(std::uint16_t firstPort, std::uint16_t lastPort, int backlog) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) throw SocketError(std::string("socket: ") + std::strerror(errno), errno);
    // Connections of an earlier listener in TIME_WAIT do not hold the port;
    // a port another socket listens on still counts as in use.
    const int reuse = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // The counter is wider than a port: with lastPort 65535, a 16-bit one would wrap to 0 and the
    // loop would not end.
    for (std::uint32_t port = firstPort; port <= lastPort; ++port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            // The socket is still unbound after this failure, so it can try the next port: with
            // 8080 taken, 8081 follows.
            if (errno == EADDRINUSE) continue;
            // Saved first, because the close may change errno.
            const int error = errno;
            ::close(socket);
            throw SocketError(std::string("bind: ") + std::strerror(error), error);
        }
        if (::listen(socket, backlog) != 0) {
            const int error = errno;
            ::close(socket);
            throw SocketError(std::string("listen: ") + std::strerror(error), error);
        }
        std::lock_guard lock(mutex_);
        // Replaces an earlier socket only once the new one listens, so a failed call leaves the
        // old listener as it was.
        if (socket_ >= 0) ::close(socket_);
        socket_ = socket;
        shut_ = false;
        return static_cast<std::uint16_t>(port);
    }
    ::close(socket);
    throw SocketError("bind: every port of the range is in use", EADDRINUSE);
}

int LoopbackListener::Accept() {
    int socket;
    {
        std::lock_guard lock(mutex_);
        if (socket_ < 0 || shut_) return -1;
        socket = socket_;
    }
    for (;;) {
        const int accepted = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
            std::lock_guard lock(mutex_);
            // A connection that raced with the shutdown is not handed out.
            if (!shut_) return accepted;
            ::close(accepted);
            return -1;
        }
        // A signal, or a client that gave up before being accepted, says nothing about the
        // listener, so the wait goes on.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return -1;
    }
}

void LoopbackListener::Shutdown() noexcept {
    std::lock_guard lock(mutex_);
    // Set under the lock before the shutdown, so an Accept woken by it finds the flag.
    shut_ = true;
    // On a listening socket this makes a blocked accept return.
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
}

void LoopbackListener::Close() noexcept {
    std::lock_guard lock(mutex_);
    shut_ = true;
    if (socket_ >= 0) {
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        // Makes a repeated Close, such as the destructor's, skip the descriptor.
        socket_ = -1;
    }
}

bool LoopbackListener::IsListening() const {
    std::lock_guard lock(mutex_);
    return socket_ >= 0 && !shut_;
}

}  // namespace mv::net
