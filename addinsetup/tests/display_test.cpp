// The add-in manager on a real X display of the test's own (Xvfb): the
// running check reads the display's windows, the program's window is shown
// there and brought forward by a second start, and the keyboard drives it
// from another process.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/running_check.h"
#include "quick/tests/x_display.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (display_.Name().empty()) GTEST_SKIP() << "Xvfb could not be started";
        setenv("DISPLAY", display_.Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    // A top-level window with this title, as a host's main window has it.
    struct TitledWindow {
        TitledWindow(const std::string& name, const std::string& title) : display(XOpenDisplay(name.c_str())) {
            window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                            XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
            XMapWindow(display, window);
            XSync(display, False);
        }
        ~TitledWindow() { XCloseDisplay(display); }
        Display* display;
        Window window;
    };

    // A process whose image is named `name` (a copy of sleep).
    pid_t FakeProcess(const std::string& name) {
        const fs::path image = temp_ / name;
        fs::copy_file("/bin/sleep", image);
        std::string program = image.string(), seconds = "60";
        char* argv[] = {program.data(), seconds.data(), nullptr};
        pid_t pid = -1;
        return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
    }

    static int MailRunning() {
        RunningCheck check(SystemRunningSources(), nullptr, false);
        return check.IsRowRunning(running_rows::kMail2003);
    }

    // xdotool on the test's display, as a user's keyboard.
    static bool Xdo(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

    // Whether a top-level window of this title is listed, waiting up to `limit` for `listed`.
    static bool WaitForTitle(const std::string& title, bool listed, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            std::vector<std::string> titles;
            std::string systemText;
            SystemRunningSources().WindowTitles(titles, systemText);
            const bool found = std::find(titles.begin(), titles.end(), title) != titles.end();
            if (found == listed || std::chrono::steady_clock::now() > end) return found;
            std::this_thread::sleep_for(50ms);
        }
    }

    mv::testing::VirtualDisplay display_;
    mv::testing::TempDir temp_;
};

TEST_F(DisplayTest, TheRunningCheckNeedsTheHostsWindowAndItsProcess) {
    EXPECT_EQ(MailRunning(), 0);
    const pid_t process = FakeProcess("thunderbird");
    ASSERT_GT(process, 0);
    // The process alone does not count while there is a display to ask.
    EXPECT_EQ(MailRunning(), 0);
    {
        TitledWindow window(display_.Name(), "受信トレイ - Mozilla Thunderbird");
        EXPECT_EQ(MailRunning(), 1);
        kill(process, SIGKILL);
        mv::testing::WaitForExit(process, 5s);
        // The window of another program with the name in its title.
        EXPECT_EQ(MailRunning(), 0);
    }
}

TEST_F(DisplayTest, TheWindowIsShownAndASecondStartBringsItForward) {
    const pid_t first = mv::testing::SpawnBuiltProgram("PiloAddinSetup", {"/StartMenu"});
    ASSERT_GT(first, 0);
    const unsigned long window = mv::testing::WaitForShownWindow(display_.Name(), first, 30s);
    ASSERT_NE(window, 0u);
    // The window's title is listed as a host's would be.
    std::vector<std::string> titles;
    std::string systemText;
    ASSERT_EQ(SystemRunningSources().WindowTitles(titles, systemText), RunningSources::Windows::kListed);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "ルリズ翻訳の設定"), titles.end());

    EXPECT_NE(mv::testing::RunBuiltProgram("PiloAddinSetup", {"/StartMenu"}), 0);
    EXPECT_TRUE(mv::testing::WindowShown(display_.Name(), window));
    EXPECT_EQ(kill(first, 0), 0);
    kill(first, SIGTERM);
    const int ended = mv::testing::WaitForExit(first, 10s);
    if (ended == -1) kill(first, SIGKILL);
    EXPECT_EQ(ended, 0);
}

// The window driven from outside with the keyboard: Ctrl+Tab turns to the
// add-in page, the menu's access keys open the supported-applications list,
// Escape closes it and File, Exit ends the program, which keeps the page.
TEST_F(DisplayTest, TheKeyboardDrivesTheMenusDialogsAndTabs) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    const pid_t program = mv::testing::SpawnBuiltProgram("PiloAddinSetup", {"/StartMenu"});
    ASSERT_GT(program, 0);
    const unsigned long window = mv::testing::WaitForShownWindow(display_.Name(), program, 30s);
    ASSERT_NE(window, 0u);
    const std::string main = std::to_string(window);
    ASSERT_TRUE(Xdo("windowfocus --sync " + main));
    Xdo("key ctrl+Tab");
    Xdo("key alt+a");
    Xdo("key l");
    EXPECT_TRUE(WaitForTitle("対応アプリケーション一覧", true, 10s));
    // A dialog listed is not always viewable yet on a busy machine, and focusing
    // it then fails: focus and press Escape again until it is gone.
    const auto escapeEnd = std::chrono::steady_clock::now() + 30s;
    bool open = true;
    while (open && std::chrono::steady_clock::now() < escapeEnd) {
        if (Xdo("search --onlyvisible --name 対応アプリケーション一覧 windowfocus --sync 2>/dev/null")) Xdo("key Escape");
        open = WaitForTitle("対応アプリケーション一覧", false, 5s);
    }
    EXPECT_FALSE(open);
    ASSERT_TRUE(Xdo("windowfocus --sync " + main));
    Xdo("key alt+f");
    Xdo("key x");
    const int ended = mv::testing::WaitForExit(program, 15s);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(GetProfileInt(kApplicationStatusSection, "TabStatus", -1), 1);
}

}  // namespace
}  // namespace mv::addinsetup
