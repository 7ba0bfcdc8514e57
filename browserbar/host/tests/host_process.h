#pragma once
// The host program as Chromium runs it, for tests and benchmarks: frames
// written to its stdin, frames read from its stdout.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "browserbar/host/native_frame.h"
#include "testsupport/built_programs.h"

extern char** environ;

namespace mv::browserbar::host::hosttest {

// The bar's library registered in this process's registry: the host makes
// its bands and command objects by their registered identities.
inline bool RegisterBarLibrary() {
    return mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libPiloBrowserBar.so")}) == 0;
}

inline bool UnregisterBarLibrary() {
    return mv::testing::RunBuiltProgram("mvregsvr", {"/u", mv::testing::BuiltFile("libPiloBrowserBar.so")}) == 0;
}

inline std::string Frame(const std::string& text) {
    auto length = static_cast<std::uint32_t>(text.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + text;
}

// The host with its stdin and stdout on pipes of ours.
class HostProcess {
public:
    explicit HostProcess(const std::string& origin) : HostProcess(origin, mv::testing::BuiltFile("PiloBrowserBarHost")) {}
    HostProcess(const std::string& origin, std::string program) {
        // A host that refused to run closes its input: writes then fail instead of ending the test.
        signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe(in) != 0) return;
        if (pipe(out) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv{program.data(), const_cast<char*>(origin.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    // Whether the program was started.
    bool Started() const { return pid_ > 0; }
    ~HostProcess() {
        CloseInput();
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0 && Wait(std::chrono::seconds(5)) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // False when the host has gone already.
    bool Write(const std::string& bytes) {
        return ::write(input_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    void CloseInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // The next answer's JSON text; "" at the end of the output or when
    // nothing comes within `limit`.
    std::string Read(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        pollfd waiting{output_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(limit.count())) != 1) return "";
        std::string text;
        return ReadFrame(output_, text) == FrameRead::Frame ? text : "";
    }
    // The exit status, or -1 when the host is still running after `limit`.
    int Wait(std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

}  // namespace mv::browserbar::host::hosttest
