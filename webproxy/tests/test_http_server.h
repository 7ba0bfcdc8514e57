#pragma once
// A small upstream server for the proxy's tests: it records every request
// as it arrived (head and body, byte for byte) and answers with whatever its
// responder returns. Also the raw browser side: send bytes, read to close.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/connection_server.h"
#include "platform/net/loopback_listener.h"
#include "platform/net/socket_io.h"
#include "webproxy/http/http_message.h"
#include "webproxy/http/narrow_text.h"

namespace mv::webproxy::testing {

// Moves the proxy's first port to a range of this test process.
// Three ports in a row are free there when the test starts.
inline void UseOwnPortRange() {
    std::uint16_t first = static_cast<std::uint16_t>(20000 + (::getpid() % 300) * 20);
    for (; first < 26000; first = static_cast<std::uint16_t>(first + 3)) {
        bool free = true;
        for (std::uint16_t port = first; free && port < first + 3; ++port) {
            net::LoopbackListener probe;
            try {
                probe.BindAndListen(port, port);
            } catch (const net::SocketError&) {
                free = false;
            }
        }
        if (free) break;
    }
    ::setenv("MEROVANCE_WEBPROXY_FIRST_PORT", std::to_string(first).c_str(), 1);
}

class TestHttpServer {
public:
    // The responder gets the raw request and writes the answer to the socket.
    using Responder = std::function<void(const std::string& request, int socket)>;

    // offset: 0, 10 or 20, for up to three servers of one test.
    explicit TestHttpServer(Responder responder, std::uint16_t offset = 0)
        : responder_(std::move(responder)),
          server_([this](net::Connection& connection) { Serve(connection); }, Options(offset)) {
        port_ = server_.Start();
    }
    ~TestHttpServer() { server_.Stop(); }

    std::uint16_t Port() const { return port_; }
    int Hits() const { return hits_.load(); }
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string LastRequest() {
        std::lock_guard lock(mutex_);
        return requests_.empty() ? std::string() : requests_.back();
    }

    // Answers with a fixed response.
    static Responder Fixed(std::string response) {
        return [response](const std::string&, int socket) { net::SendAll(socket, response); };
    }

private:
    static net::ConnectionServerOptions Options(std::uint16_t offset) {
        net::ConnectionServerOptions options;
        options.firstPort = static_cast<std::uint16_t>(27000 + (::getpid() % 300) * 30 + offset);
        options.ioTimeoutMs = 20000;
        return options;
    }

    void Serve(net::Connection& connection) {
        std::string request;
        char buffer[8192];
        std::size_t headEnd = std::string::npos;
        while (headEnd == std::string::npos) {
            const std::size_t n = net::ReceiveSome(connection.Socket(), buffer, sizeof buffer);
            if (n == 0) break;
            request.append(buffer, n);
            headEnd = request.find("\r\n\r\n");
        }
        if (headEnd != std::string::npos) {
            HTTPMessage head;
            head.ParseHead(request);
            const std::string length = head.GetHeader("content-length");
            const std::size_t want = headEnd + 4 + (length.empty() ? 0 : std::stoul(length));
            while (request.size() < want) {
                const std::size_t n = net::ReceiveSome(connection.Socket(), buffer, sizeof buffer);
                if (n == 0) break;
                request.append(buffer, n);
            }
        }
        ++hits_;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        responder_(request, connection.Socket());
    }

    Responder responder_;
    net::ConnectionServer server_;
    std::uint16_t port_ = 0;
    std::atomic<int> hits_{0};
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

inline int ConnectTo(std::uint16_t port) { return net::ConnectToLoopback(port); }

// Sends the request and reads until the proxy closes the connection.
inline std::string Exchange(std::uint16_t port, const std::string& request, bool halfClose = false) {
    const int socket = ConnectTo(port);
    if (socket < 0) return "(no connection)";
    try {
        net::SendAll(socket, request);
    } catch (const net::SocketError&) {
    }
    if (halfClose) ::shutdown(socket, SHUT_WR);
    std::string response;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        response.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(socket);
    return response;
}

// Output of a shell command.
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

inline std::string Body(const std::string& response) {
    const std::size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// A whole "200 OK" response of the type with its length.
inline std::string Response(const std::string& type, const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// A response head (its empty line included) and the body in chunks of
// `size` bytes, then the last chunk.
inline std::string Chunked(const std::string& head, const std::string& body, std::size_t size) {
    std::string response = head;
    for (std::size_t at = 0; at < body.size(); at += size) {
        const std::string piece = body.substr(at, size);
        char line[24];
        std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
        response += line + piece + "\r\n";
    }
    return response + "0\r\n\r\n";
}

inline bool HasJapanese(const std::string& utf8) {
    for (unsigned char c : utf8) {
        if (c >= 0xE3 && c <= 0xE9) return true;  // lead bytes of kana and kanji
    }
    return false;
}

}  // namespace mv::webproxy::testing
