/*
 * Wraps the POSIX socket calls so that interrupted sends, receives and connects are repeated, and
 * failures to send, receive or set time-outs leave as a SocketError thrown by Fail. A failed
 * connect is reported as -1 instead, and the shutdown and close functions ignore negative
 * descriptors, so that result can be passed on to them. Nothing is kept between calls, and the
 * caller owns each descriptor.
 */
#include "platform/net/socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mv::net {

namespace {

// A blocking socket reports an expired send or receive time-out as EAGAIN or EWOULDBLOCK, so both
// read as "timed out" here.
[[noreturn]] void Fail(const char* call, int error) {
    const std::string cause = error == EAGAIN || error == EWOULDBLOCK ? "timed out" : std::strerror(error);
    throw SocketError(std::string(call) + ": " + cause, error);
}

}  // namespace

void SendAll(int socket, const void* bytes, std::size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t sent = ::send(socket, next, count, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            Fail("send", errno);
        }
        next += sent;
        count -= static_cast<std::size_t>(sent);
    }
}

std::size_t ReceiveSome(int socket, void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t received = ::recv(socket, buffer, count, 0);
        if (received >= 0) return static_cast<std::size_t>(received);
        if (errno != EINTR) Fail("recv", errno);
    }
}

int ConnectToLoopback(unsigned short port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    while (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR) continue;
        ::close(socket);
        return -1;
    }
    return socket;
}

void SetIoTimeouts(int socket, unsigned milliseconds) {
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    // The two fields split the time because tv_usec must stay below one million: 1500 ms becomes 1
    // s and 500000 us.
    limit.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) Fail("setsockopt", errno);
    if (::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) Fail("setsockopt", errno);
}

void ShutdownSocket(int socket) noexcept {
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

void CloseSocket(int socket) noexcept {
    if (socket >= 0) ::close(socket);
}

}  // namespace mv::net
