// The accessibility source on a real desktop stack: a virtual display, a
// session bus, the accessibility bus and a Qt window of known text in a
// process of its own.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"
#include "touch/sender/atspi_pointer_text.h"

extern char** environ;

namespace mv::touch::sender {
namespace {

using namespace std::chrono_literals;

// A started helper, ended (and waited for) with the test.
class Started {
public:
    Started(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment) {
        std::vector<std::string> environment;
        for (char** at = environ; *at; ++at) environment.emplace_back(*at);
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> argv, envp;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~Started() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

// A socket once it exists; a plain file once it has content.
bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto ready = [&] {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (error || !std::filesystem::exists(status)) return false;
        return !std::filesystem::is_regular_file(status) || std::filesystem::file_size(path, error) > 0;
    };
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(SenderAccessibilityTest, TheWordUnderThePointerIsReadFromAQtWindowOfKnownText) {
    const char* xvfb = "/usr/bin/Xvfb";
    const char* bus = "/usr/bin/dbus-daemon";
    const char* launcher = "/usr/libexec/at-spi-bus-launcher";
    for (const char* program : {xvfb, bus, launcher})
        if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is missing (tools/setup installs it)";

    const auto dir = mv::testing::ProcessTempDir();
    // A display of our own: the first number whose socket is free.
    int number = 90 + getpid() % 500;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string display = ":" + std::to_string(number);
    Started server({xvfb, display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
    ASSERT_TRUE(WaitForFile("/tmp/.X11-unix/X" + std::to_string(number), 20s));
    const std::string busPath = (dir / "session_bus").string();
    const std::string busAddress = "unix:path=" + busPath;
    Started session({bus, "--session", "--nofork", "--address=" + busAddress}, {});
    ASSERT_TRUE(WaitForFile(busPath, 20s));
    const std::vector<std::string> desktop = {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + busAddress};
    Started accessibility({launcher, "--launch-immediately"}, desktop);
    std::this_thread::sleep_for(500ms);

    const auto pointFile = dir / "point";
    std::vector<std::string> windowEnvironment = desktop;
    windowEnvironment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    windowEnvironment.push_back("QT_QPA_PLATFORM=xcb");
    Started window({mv::testing::BuiltFile("mv_touch_sender_test_window"), pointFile.string()}, windowEnvironment);
    ASSERT_TRUE(WaitForFile(pointFile, 30s));
    int x = 0, y = 0;
    std::ifstream(pointFile) >> x >> y;

    setenv("DISPLAY", display.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    std::optional<PointedText> text;
    // The window registers with the accessibility bus shortly after it shows.
    for (int attempt = 0; attempt < 20 && !text; ++attempt) {
        text = AtspiPointerText([&] { return QPoint(x, y); }).Read();
        if (!text) std::this_thread::sleep_for(250ms);
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(text->context, u"The quick brown fox jumps\nover the lazy dog.");
    EXPECT_EQ(text->word, u"brown");
    EXPECT_EQ(text->rest, u"brown fox jumps");
    EXPECT_EQ(text->context.substr(text->position, 1), u"r");
    EXPECT_TRUE(window.Running());
}

}  // namespace
}  // namespace mv::touch::sender
