// The host program as Chromium runs it: frames on stdin, frames on stdout.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "browserbar/host/extension_origin.h"
#include "browserbar/host/native_frame.h"
#include "testsupport/built_programs.h"

extern char** environ;

namespace mv::browserbar::host {
namespace {

std::string Frame(const std::string& text) {
    auto length = static_cast<std::uint32_t>(text.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + text;
}

// The host with its stdin and stdout on pipes of ours.
class HostProcess {
public:
    explicit HostProcess(const std::string& origin) {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = testing::BuiltFile("PiloBrowserBarHost");
        std::vector<char*> argv{program.data(), const_cast<char*>(origin.c_str()), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~HostProcess() {
        CloseInput();
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0 && Wait(std::chrono::seconds(5)) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void Write(const std::string& bytes) {
        ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void CloseInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // The next answer's JSON text; "" at the end of the output.
    std::string Read() {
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

TEST(PiloBrowserBarHost, RefusesAnyOtherCaller) {
    for (const std::string origin : {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/", "https://example.com/", ""}) {
        HostProcess host(origin);
        host.Write(Frame(R"({"kind":"open","bar":"vertical"})"));
        EXPECT_EQ(host.Read(), "") << origin;
        EXPECT_EQ(host.Wait(std::chrono::seconds(5)), 2) << origin;
    }
}

TEST(PiloBrowserBarHost, AnswersOpenForBothBarsAndEndsWithThePort) {
    HostProcess host{std::string(kExtensionOrigin)};
    // Two frames in one write.
    host.Write(Frame(R"({"kind":"open","bar":"vertical"})") + Frame(R"({"kind":"open","bar":"horizontal"})"));
    EXPECT_EQ(host.Read(), R"({"kind":"opened","layout":0})");
    EXPECT_EQ(host.Read(), R"({"kind":"opened","layout":1})");
    host.CloseInput();
    EXPECT_EQ(host.Wait(std::chrono::seconds(1)), 0);
    EXPECT_EQ(host.Read(), "");
}

TEST(PiloBrowserBarHost, IgnoresWhatIsNoMessageAndServesTheNext) {
    HostProcess host{std::string(kExtensionOrigin)};
    for (const std::string& bad : {std::string("not JSON"), std::string(R"(["open"])"), std::string(R"({"kind":"bogus"})"),
                                  std::string(R"({"kind":"open","bar":3})"), std::string(100000, '['),
                                  std::string("{\"kind\":\"open\",\"bar\":\"\xFF\"}"),
                                  std::string(R"({"kind":"open","bar":"\ud800"})")}) {
        host.Write(Frame(bad));
    }
    host.Write(Frame(R"({"kind":"open","bar":"horizontal"})"));
    EXPECT_EQ(host.Read(), R"({"kind":"opened","layout":1})");
}

TEST(PiloBrowserBarHost, EndsCleanlyOnBrokenFrames) {
    struct Case {
        std::string bytes;
        bool portCloses;
    };
    const Case cases[] = {
        // The length runs past the end of the input.
        {Frame(R"({"kind":"open","bar":"vertical"})").substr(0, 12), true},
        // Refused at once, while the port stays open.
        {std::string("\xFF\xFF\xFF\xFF", 4), false},
        {std::string("\x01\x00\x00\x01", 4), false},  // 16 MiB + 1
    };
    for (const auto& c : cases) {
        HostProcess host{std::string(kExtensionOrigin)};
        host.Write(c.bytes);
        if (c.portCloses) host.CloseInput();
        EXPECT_EQ(host.Wait(std::chrono::seconds(1)), 0);
        EXPECT_EQ(host.Read(), "");
    }
}

}  // namespace
}  // namespace mv::browserbar::host
