// The real program on a real X display (Xvfb), driven by keyboard input
// from xdotool as a user would: the menu's third dictionary chosen inside
// the running program is what it writes at exit.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/component_table.h"
#include "examples/editor/tests/dictionary_components.h"
#include "examples/editor/editor_settings.h"
#include "interfaces/exmeditor.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using namespace std::chrono_literals;
using applet::testing::WriteDword;
using applet::testing::WriteString;

// An Xvfb server of its own for the test, ended with it.
class VirtualDisplay {
public:
    VirtualDisplay() {
        for (int number = 90 + getpid() % 400; number < 1000 && pid_ <= 0; number += 7) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) continue;
            name_ = ":" + std::to_string(number);
            pid_ = mv::testing::SpawnProgram({"/usr/bin/Xvfb", name_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
            const auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(20ms);
            if (!std::filesystem::exists(socket)) Stop();
        }
    }
    ~VirtualDisplay() { Stop(); }
    bool Running() const { return pid_ > 0; }
    const std::string& Name() const { return name_; }

private:
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string name_;
    pid_t pid_ = -1;
};

// xdotool with the test's display; its exit status.
int XdoTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return mv::testing::WaitForExit(mv::testing::SpawnProgram(argv), 20s);
}

TEST(EditorDisplayTest, TheThirdDictionaryChosenFromTheMenuIsWrittenAtExit) {
    VirtualDisplay display;
    ASSERT_TRUE(display.Running());
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloExampleEditor", {"/RegServer"}), 0);
    testing::RegisterThreeDictionaries();
    WriteSettingDword("Settings", "SelDict", 0);

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    com::SetLocalServersRunApart(true);
    {
        ComPtr<IPiloExampleEditor> editor;
        ASSERT_EQ(CoCreateInstance(CLSID_PiloExampleEditorCom, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloExampleEditor,
                                   editor.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        ASSERT_EQ(editor->Show(), S_OK);
        // The user: 例文(&R), 辞書引き(&D), down to the third, Enter.
        ASSERT_EQ(XdoTool({"search", "--sync", "--onlyvisible", "--name", "例文編集ツール", "windowfocus", "--sync"}), 0);
        for (const char* key : {"alt+r", "d", "Down", "Down", "Return"}) {
            EXPECT_EQ(XdoTool({"key", "--delay", "100", key}), 0) << key;
            // Each key after the menu it opens has shown, also on a busy machine.
            std::this_thread::sleep_for(800ms);
        }
        EXPECT_EQ(editor->CommandEx(3, nullptr, nullptr), S_OK);
    }
    ASSERT_TRUE(mv::testing::WaitUntilClassOffered("{0264C0E0-7336-4890-B5C1-5C86A3510BB3}", false, 30s));
    // The value is written on the way out, after the endpoint went.
    DWORD stored = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms))
        if ((stored = ReadSettingDword("Settings", "SelDict", 0)) == 2) break;
    EXPECT_EQ(stored, 2u);
    CoUninitialize();
}

}  // namespace
}  // namespace mv::examples
