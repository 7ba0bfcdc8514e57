// The touch window and its sender as a user has them on a desktop: each in
// its own process on a virtual display, the text read from a third program
// through the accessibility bus, else from the primary selection that
// another program owns, the sender's hot key pressed through the display.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "examples/applet/tests/applet_test_support.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"
#include "touch/main_frame.h"
#include "touch/sender/tests/accessible_desktop.h"
#include "touch/tests/touch_process_support.h"

namespace mv::touch {
namespace {

using namespace std::chrono_literals;
using mv::testing::StartedProgram;

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The touch window on the display in dictionary mode (its first start),
// reporting what it shows; ended with the test.
class TouchWindowOnDisplay {
public:
    explicit TouchWindowOnDisplay(bool translationMode = false) : report_((mv::testing::ProcessTempDir() / "shown.txt").string()) {
        std::filesystem::remove(report_);
        setenv("PILOTOUCH_REPORT", report_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const char* program : {"PiloTouch", "PiloEngine", "PiloEJTransPref", "PiloJETransEngine"})
            EXPECT_EQ(0, mv::testing::RunBuiltProgram(program, {"/RegServer"})) << program;
        // Translation mode asks both engines where the sentences end.
        EXPECT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libPiloJETransPref.so")}));
        applet::testing::WriteDword(HKEY_CURRENT_USER, std::string(kTouchProfileKey) + "\\MainFrame", "AutoTrans",
                                    translationMode ? 1 : 0);
        program_ = mv::testing::SpawnProgram({mv::testing::BuiltFile("PiloTouch")});
    }
    ~TouchWindowOnDisplay() {
        if (program_ > 0) {
            kill(program_, SIGTERM);
            mv::testing::WaitForExit(program_, 30s);
        }
        unsetenv("PILOTOUCH_REPORT");
    }
    // A start on a busy machine can take long.
    bool Serving() const { return program_ > 0 && testing::WaitUntilServing(120s); }
    // The first entry shown from now on that `found` accepts, or "".
    std::string WaitForEntry(const std::function<bool(const std::string&)>& found,
                             std::chrono::milliseconds limit, const std::function<void()>& meanwhile = {}) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (meanwhile) meanwhile();
            const auto texts = testing::WaitForShownTexts(report_, seen_ + 1, 3s);
            for (; seen_ < texts.size(); ++seen_)
                if (found(texts[seen_])) return texts[seen_++];
        }
        return {};
    }

private:
    std::string report_;
    pid_t program_ = -1;
    std::size_t seen_ = 0;
};

int Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return mv::testing::RunProgram(argv);
}

// A third program's window of known text, the screen points of the words
// asked for. It publishes its text only once the sender turns the desktop's
// accessibility on, as on a user's desktop.
std::vector<mv::testing::ScreenPoint> ShowTextWindow(std::unique_ptr<StartedProgram>& window, const std::string& text,
                                                     const std::vector<int>& characters) {
    const auto pointFile = mv::testing::ProcessTempDir() / "points";
    // A file of an earlier window is not this window's.
    std::filesystem::remove(pointFile);
    std::vector<std::string> arguments = {mv::testing::BuiltFile("mv_touch_sender_test_window"), pointFile.string(),
                                          text};
    for (int character : characters) arguments.push_back(std::to_string(character));
    window = std::make_unique<StartedProgram>(arguments);
    if (!mv::testing::WaitForFile(pointFile, 30s)) return {};
    return mv::testing::ReadScreenPoints(pointFile);
}

TEST(TouchDesktopTest, TheHotKeyAndASingleRunLookUpTheWordUnderThePointerInAnotherProgram) {
    if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is missing (tools/setup installs it)";
    mv::testing::AccessibleDesktop desktop;
    if (!desktop.Problem().empty()) GTEST_SKIP() << desktop.Problem();
    TouchWindowOnDisplay touch;
    ASSERT_TRUE(touch.Serving());
    std::unique_ptr<StartedProgram> window;
    // "dogs" at character 12, "book" at 23.
    const auto points = ShowTextWindow(window, "I have two dogs and a book.", {12, 23});
    ASSERT_EQ(points.size(), 2u);

    {
        StartedProgram sender({mv::testing::BuiltFile("PiloTouchSend"), "--hotkey"});
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(points[0].x), std::to_string(points[0].y)}));
        // Ctrl+Alt+D from the keyboard, again until the sender's grab of it
        // has caught one and the window shows the entry.
        const std::string entry = touch.WaitForEntry([](const std::string&) { return true; }, 150s, [] {
            EXPECT_EQ(0, Xdotool({"key", "ctrl+alt+d"}));
        });
        EXPECT_TRUE(StartsWith(entry, "dog\t\n")) << entry;
        EXPECT_NE(entry.find("犬"), std::string::npos) << entry;
        EXPECT_TRUE(sender.Running());
    }

    // One run of the sender, the pointer on another word.
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(points[1].x), std::to_string(points[1].y)}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloTouchSend", {}));
    const std::string entry =
        touch.WaitForEntry([](const std::string& text) { return !StartsWith(text, "dog\t\n"); }, 60s);
    EXPECT_TRUE(StartsWith(entry, "book\t\n")) << entry;
    EXPECT_NE(entry.find("本"), std::string::npos) << entry;
    EXPECT_TRUE(window->Running());
}

TEST(TouchDesktopTest, InTranslationModeTheSentenceUnderThePointerInAnotherProgramIsTranslated) {
    if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is missing (tools/setup installs it)";
    mv::testing::AccessibleDesktop desktop;
    if (!desktop.Problem().empty()) GTEST_SKIP() << desktop.Problem();
    TouchWindowOnDisplay touch(/*translationMode=*/true);
    ASSERT_TRUE(touch.Serving());
    std::unique_ptr<StartedProgram> window;
    // The pointer on "book" of the first sentence.
    const auto points = ShowTextWindow(window, "I have a book. The train was late.", {10});
    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(points[0].x), std::to_string(points[0].y)}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloTouchSend", {}));
    // Placeholders first, then the translation of that sentence alone.
    const std::string shown =
        touch.WaitForEntry([](const std::string& text) { return text.find("本") != std::string::npos; }, 150s);
    EXPECT_NE(shown.find("本"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("電車"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("列車"), std::string::npos) << shown;
}

// The primary selection that another program (xclip) owns, where no
// accessible text is found at the pointer.
void ExpectTheSelectionLookedUp(const std::string& display) {
    TouchWindowOnDisplay touch;
    ASSERT_TRUE(touch.Serving());
    mv::testing::SelectionOwner owner(display, "dogs");
    ASSERT_TRUE(owner.Owns());
    ASSERT_EQ(0, Xdotool({"mousemove", "1100", "900"}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloTouchSend", {}));
    const std::string entry = touch.WaitForEntry([](const std::string&) { return true; }, 150s);
    EXPECT_TRUE(StartsWith(entry, "dog\t\n")) << entry;
    EXPECT_NE(entry.find("犬"), std::string::npos) << entry;
}

TEST(TouchDesktopTest, WithTheAccessibilityBusButNoTextAtThePointerTheSelectionIsLookedUp) {
    if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is missing (tools/setup installs it)";
    mv::testing::AccessibleDesktop desktop;
    if (!desktop.Problem().empty()) GTEST_SKIP() << desktop.Problem();
    ExpectTheSelectionLookedUp(desktop.Display());
}

TEST(TouchDesktopTest, WithoutAnAccessibilityBusTheSelectionIsLookedUp) {
    if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is missing (tools/setup installs it)";
    mv::testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", display.Name().c_str(), 1);
    // A session bus address where none listens.
    const std::string noBus = "unix:path=" + (mv::testing::ProcessTempDir() / "no_bus").string();
    setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
    ExpectTheSelectionLookedUp(display.Name());
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
}

}  // namespace
}  // namespace mv::touch
