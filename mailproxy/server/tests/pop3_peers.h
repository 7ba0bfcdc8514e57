#pragma once
// Real sockets on loopback for the proxy's tests: a scripted POP3 server
// and a line-oriented client.
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace mv::mail::testing {

// A connected socket read and written by lines ending in CR LF.
class LineSocket {
public:
    explicit LineSocket(int socket) : socket_(socket) {}
    LineSocket(LineSocket&& other) noexcept
        : socket_(other.socket_),
          buffer_(std::move(other.buffer_)),
          deadlineMs_(other.deadlineMs_),
          longestSilenceMs_(other.longestSilenceMs_) {
        other.socket_ = -1;
    }
    ~LineSocket();
    // Connects to 127.0.0.1:port; -1 inside when that fails.
    static LineSocket Connect(unsigned port);
    bool Send(const std::string& bytes);
    bool SendLine(const std::string& line) { return Send(line + "\r\n"); }
    // The next line, or "<closed>" when the peer closed first, or
    // "<timeout>" after a silence of the read deadline (10 s unless set).
    std::string ReadLine();
    void SetReadDeadline(int milliseconds) { deadlineMs_ = milliseconds; }
    // The longest the peer was silent while a line was awaited, in ms.
    long LongestSilence() const { return longestSilenceMs_; }
    // The lines of a multi-line reply through the "." line.
    std::vector<std::string> ReadUntilDot();
    bool Closed();
    int Handle() const { return socket_; }

private:
    int socket_;
    std::string buffer_;
    int deadlineMs_ = 10000;
    long longestSilenceMs_ = 0;
};

// Accepts connections on a free loopback port and runs the script of each
// on a thread of its own.
class ScriptedServer {
public:
    using Script = std::function<void(LineSocket&)>;
    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    unsigned Port() const { return port_; }
    int Sessions() const { return sessions_; }

private:
    Script script_;
    int listener_ = -1;
    unsigned port_ = 0;
    int sessions_ = 0;
    std::thread thread_;
    std::vector<int> accepted_;
    std::vector<std::thread> sessionThreads_;
};

// A loopback port that was free a moment ago.
unsigned FreePort();

}  // namespace mv::mail::testing
