#pragma once
// Debian's tinyproxy on a loopback port of this test, in the foreground.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "testsupport/temp_dir.h"
#include "webproxy/tests/test_http_server.h"

extern char** environ;

namespace mv::webproxy::testing {

class Tinyproxy {
public:
    static bool Installed() { return ::access("/usr/bin/tinyproxy", X_OK) == 0; }

    explicit Tinyproxy(std::uint16_t port) : port_(port) {
        const std::string config = (folder_ / "tinyproxy.conf").string();
        std::ofstream(config) << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 200\n"
                              << "Allow 127.0.0.1\nLogLevel Critical\n"
                              << (::getuid() == 0 ? "User nobody\nGroup nogroup\n" : "");
        const char* argv[] = {"/usr/bin/tinyproxy", "-d", "-c", config.c_str(), nullptr};
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        for (int i = 0; i < 200; ++i) {
            const int socket = ConnectTo(port);
            if (socket >= 0) {
                ::close(socket);
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~Tinyproxy() {
        if (pid_ <= 0) return;
        // A SIGTERM that lands just before tinyproxy blocks in poll is never
        // acted on: after a grace period it is killed.
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) != 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    bool Ready() const { return ready_; }
    std::uint16_t Port() const { return port_; }

private:
    mv::testing::TempDir folder_;
    std::uint16_t port_;
    pid_t pid_ = 0;
    bool ready_ = false;
};

// A free loopback port of this test's range.
inline std::uint16_t FreePort(std::uint16_t offset) {
    net::LoopbackListener probe;
    const std::uint16_t port = probe.BindAndListen(static_cast<std::uint16_t>(37000 + (::getpid() % 300) * 10 + offset), 65535);
    probe.Close();
    return port;
}

}  // namespace mv::webproxy::testing
