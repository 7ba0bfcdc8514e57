/*
 * Gives the tests both ends of a blocking IPv4 loopback connection. LineSocket owns one
 * descriptor; ReadLine alone takes bytes off it, into a buffer that keeps what follows the
 * returned line for the next call. ScriptedServer runs one thread that accepts and one thread per
 * connection, each handing a LineSocket to the same script. Its destructor stops the accepting
 * first and the sessions after it.
 */
#include "mailproxy/server/tests/pop3_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace mv::mail::testing {

LineSocket::~LineSocket() {
    if (socket_ >= 0) close(socket_);
}

LineSocket LineSocket::Connect(unsigned port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return LineSocket(-1);
    }
    return LineSocket(s);
}

bool LineSocket::Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL turns
        // a peer that is gone into a false return instead of a SIGPIPE that would end the test
        // program.
        const ssize_t sent = send(socket_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

std::string LineSocket::ReadLine() {
    for (;;) {
        const std::size_t end = buffer_.find("\r\n");
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 2);
            return line;
        }
        // The deadline starts anew with each poll, so it limits one silence and not the time for a
        // whole line.
        pollfd fd{socket_, POLLIN, 0};
        const auto before = std::chrono::steady_clock::now();
        const int ready = poll(&fd, 1, deadlineMs_);
        const long silent = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count());
        longestSilenceMs_ = std::max(longestSilenceMs_, silent);
        if (ready <= 0) return "<timeout>";
        char chunk[4096];
        const ssize_t got = recv(socket_, chunk, sizeof chunk, 0);
        if (got <= 0) return "<closed>";
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::vector<std::string> LineSocket::ReadUntilDot() {
    std::vector<std::string> lines;
    for (;;) {
        lines.push_back(ReadLine());
        if (lines.back() == "." || lines.back() == "<closed>" || lines.back() == "<timeout>") return lines;
    }
}

bool LineSocket::Closed() {
    // Bytes not yet read mean the end is not reached. Below, a peek of 0 is an orderly end, while
    // a reset connection gives -1 and so false.
    if (!buffer_.empty()) return false;
    pollfd fd{socket_, POLLIN, 0};
    if (poll(&fd, 1, 10000) <= 0) return false;
    char c;
    return recv(socket_, &c, 1, MSG_PEEK) == 0;
}

ScriptedServer::ScriptedServer(Script script) : script_(std::move(script)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then tells which.
    bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    listen(listener_, 16);
    thread_ = std::thread([this] {
        for (;;) {
            const int accepted = accept(listener_, nullptr, nullptr);
            if (accepted < 0) return;
            ++sessions_;
            accepted_.push_back(accepted);
            sessionThreads_.emplace_back([this, accepted] {
                LineSocket socket(accepted);
                script_(socket);
            });
        }
    });
}

ScriptedServer::~ScriptedServer() {
    // On Linux, close alone does not wake a thread blocked in accept, but shutdown does, and the
    // join depends on it. After the join accepted_ and sessionThreads_ no longer grow.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
    // Sessions still talking to a peer end now.
    for (int accepted : accepted_) shutdown(accepted, SHUT_RDWR);
    for (std::thread& session : sessionThreads_) session.join();
}

// Nobody listens on the port afterwards, so until it is bound again a connect to it is refused.
unsigned FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

}  // namespace mv::mail::testing
