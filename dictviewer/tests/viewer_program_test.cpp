// The viewer program in real processes: its registration, a look-up handed
// to it by another process and shown with the real engine, second starts
// handing over, and the end.

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <signal.h>

#include <gtest/gtest.h>

#include "clientbase/appbase/pref_file.h"
#include "dictviewer/main_frame.h"

#include "interfaces/dictviewer.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "dictviewer/tests/viewer_fixture.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::dictviewer::testing {
namespace {

using namespace std::chrono_literals;
using Sections = std::map<std::string, std::set<std::string>>;

constexpr char kProgram[] = "TenzoDictViewer";

// The first element names the program and the rest are its arguments, so the list must not be
// empty. The result is what WaitForExit gives within 60 seconds.
int RunToEnd(const std::vector<std::string>& arguments) {
    return mv::testing::WaitForExit(mv::testing::SpawnBuiltProgram(arguments[0], {arguments.begin() + 1, arguments.end()}), 60s);
}

Sections Export(const std::string& key) { return mv::testing::ExportRegistry(key); }

// A running viewer offers this class to other processes, so the answer stands for whether a viewer
// is there to take work.
bool ViewerListening() { return mv::testing::ClassOffered("{3BD4DF1E-550D-45D7-9CD1-DEA1228ABC75}"); }

// Waits for either change, the coming or the going of a viewer. It gives up with false after 30
// seconds, so a hanging viewer fails the test and doesn't block it.
bool WaitUntilListening(bool listening) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ViewerListening() == listening) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(ViewerRegistration, RegServerWritesScript101AndUnregServerLeavesTheParents) {
    ASSERT_EQ(RunToEnd({kProgram, "/RegServer"}), 0);
    // The export maps each key in brackets to the set of its value lines, so both are looked up
    // exactly as they are spelt there. Numbers are eight hexadecimal digits: 00000032 is 50 and
    // 00000028 is 40.
    const Sections machine = Export("HKLM\\SOFTWARE\\Merovance\\TenzoMulti");
    const std::string info = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Merovance\\TenzoMulti\\Component\\TenzoDictViewer.Application\\Info0]";
    ASSERT_TRUE(machine.count(info)) << info;
    EXPECT_EQ(machine.at(info).size(), 9u);
    EXPECT_TRUE(machine.at(info).count("\"GroupID\"=dword:00000032"));
    EXPECT_TRUE(machine.at(info).count("\"Help\"=\"TXPopup.hlp\""));
    const std::string group = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Merovance\\TenzoMulti\\IEAddinComponent\\{F1D53744-2FCC-42e4-B645-045BD1C24EEE}]";
    ASSERT_TRUE(machine.count(group));
    EXPECT_TRUE(machine.at(group).count("\"Order\"=dword:00000028"));
    EXPECT_TRUE(machine.at(group).count("\"DefaultShowText\"=dword:00000001"));
    // The closing bracket is cut off before the name of the subkey is added, since the key is kept
    // with its brackets.
    EXPECT_TRUE(machine.count(group.substr(0, group.size() - 1) + "\\TenzoDictViewer.Application]"));
    const Sections classes = Export("HKCR");
    EXPECT_TRUE(classes.count("[HKEY_CLASSES_ROOT\\CLSID\\{3BD4DF1E-550D-45d7-9CD1-DEA1228ABC75}\\LocalServer32]"));
    EXPECT_TRUE(classes.count("[HKEY_CLASSES_ROOT\\AppID\\TenzoDictViewer.EXE]"));
    EXPECT_TRUE(classes.count("[HKEY_CLASSES_ROOT\\TenzoDictViewer.Application\\CLSID]"));

    RunToEnd({kProgram, "/UnregServer"});
    const Sections after = Export("HKLM\\SOFTWARE\\Merovance\\TenzoMulti");
    EXPECT_FALSE(after.count(info));
    EXPECT_TRUE(after.count(group)) << "the button group stays";
    EXPECT_TRUE(after.count("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Merovance\\TenzoMulti\\Component]"));
    EXPECT_FALSE(Export("HKCR").count("[HKEY_CLASSES_ROOT\\CLSID\\{3BD4DF1E-550D-45d7-9CD1-DEA1228ABC75}]"));
}

class ViewerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Child processes inherit the environment, so both variables are set before the first
        // program starts. The log is the only sight these tests have of look-ups made in another
        // process.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        log = (mv::testing::ProcessTempDir() / "lookups.log").string();
        setenv("MEROVANCE_DICTCONTROL_LOG", log.c_str(), 1);
        // The class has to be registered before CoCreateInstance can start the viewer as a local
        // server.
        ASSERT_EQ(RunToEnd({kProgram, "/RegServer"}), 0);
        ASSERT_NO_FATAL_FAILURE(RegisterBuiltComponents());
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        com::SetLocalServersRunApart(true);
    }
    void TearDown() override { CoUninitialize(); }

    // The look-ups the viewer finished so far, one "text\tshown" line each.
    std::vector<std::string> Lookups() const {
        // The file is read anew on each call, because the viewer goes on writing to it. If there
        // is no file yet, the list is simply empty.
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool WaitForLookups(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            // At least this many are enough, so a further line that has already arrived doesn't
            // make the wait fail.
            if (Lookups().size() >= count) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::string log;
};

TEST_F(ViewerProgramTest, ALookUpFromAnotherProcessIsShownAndSecondStartsHandOver) {
    {
        // The inner scope lets go of the viewer before the test checks that its process ends.
        ComPtr<ITenzoAppletInterface> viewer;
        ASSERT_EQ(CoCreateInstance(CLSID_CTXPopup, nullptr, CLSCTX_LOCAL_SERVER, IID_ITenzoAppletInterface,
                                   viewer.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        LONG window = -1;
        // The -1 set before the call shows that the 0 was really written by GetHwnd.
        ASSERT_EQ(viewer->GetHwnd(&window), S_OK);
        EXPECT_EQ(window, 0) << "a viewer started by COM has no window before its first Command";

        Bstr dog(u"dog");
        Bstr pair(u"English to Japanese");
        ASSERT_EQ(viewer->Command(0, dog.Get(), pair.Get()), S_OK);
        ASSERT_TRUE(WaitForLookups(1));
        const std::string shown = Lookups()[0];
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the line begins with "dog" and a tab.
        EXPECT_EQ(shown.rfind("dog\t", 0), 0u) << shown;
        EXPECT_NE(shown.find("犬"), std::string::npos) << shown;
        ASSERT_EQ(viewer->GetHwnd(&window), S_OK);
        EXPECT_NE(window, 0);

        // Second starts hand over (registration switches included) and end:
        // the viewer comes forward and looks up an empty text.
        const Sections classes = Export("HKCR");
        EXPECT_EQ(RunToEnd({kProgram}), 0);
        ASSERT_TRUE(WaitForLookups(2));
        // The tab alone means an empty text with nothing shown for it.
        EXPECT_EQ(Lookups()[1], "\t");
        EXPECT_EQ(RunToEnd({kProgram, "/UnregServer"}), 0);
        ASSERT_TRUE(WaitForLookups(3));
        // The second start had the switch to unregister, yet the registry equals the export made
        // before it. The switch has no effect while a viewer runs.
        EXPECT_EQ(Export("HKCR"), classes) << "a running viewer is only handed over to";

        LONG result = -1;
        EXPECT_EQ(viewer->Quit(&result), S_OK);
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(WaitUntilListening(false)) << "the closed viewer ends";
}

TEST_F(ViewerProgramTest, TheEndOfTheSessionClosesTheViewerWhichStoresItsState) {
    class Settings : public client::PrefFile {
    public:
        Settings() { SetLocation("Merovance", kViewerTitle, "MainFrame"); }
    };
    Settings().WriteString("EnginePair", "Japanese to English");
    // With the old value removed, a placement found at the end can only come from this run.
    Settings().DeleteValue("WindowPlacement");
    const pid_t viewer = mv::testing::SpawnBuiltProgram(kProgram, {});
    ASSERT_GT(viewer, 0);
    // Ends the viewer whatever happens below.
    std::shared_ptr<void> reaper(nullptr, [viewer](void*) {
        // A shared_ptr runs its deleter even when it holds null, which makes it a guard for the
        // whole scope. Signal 0 sends nothing and only asks whether the process exists, so SIGKILL
        // is skipped once the viewer has gone.
        if (kill(viewer, 0) == 0) kill(viewer, SIGKILL);
    });
    ASSERT_TRUE(WaitUntilListening(true));
    // Its window is there (and with it the watch on the session's end) once
    // the applet object names one.
    bool windowShown = false;
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         !windowShown && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        ComPtr<ITenzoAppletInterface> applet;
        LONG window = 0;
        // GetHwnd is asked only when the applet object could be made. A success with window 0
        // means that the window isn't there yet, and the loop tries again with a new object, for
        // 30 seconds at most.
        windowShown = SUCCEEDED(CoCreateInstance(CLSID_CTXPopup, nullptr, CLSCTX_LOCAL_SERVER, IID_ITenzoAppletInterface,
                                                 applet.ReleaseAndGetVoidAddressOf())) &&
                      SUCCEEDED(applet->GetHwnd(&window)) && window != 0;
    }
    ASSERT_TRUE(windowShown);
    // SIGTERM plays the end of the session. The viewer answers it with an orderly close, which
    // shows in the exit code 0 and in the stored values read below.
    ASSERT_EQ(kill(viewer, SIGTERM), 0);
    EXPECT_EQ(mv::testing::WaitForExit(viewer, 30s), 0);
    std::string placement;
    EXPECT_TRUE(Settings().ReadString("WindowPlacement", placement)) << "written by the close";
    std::string pair;
    EXPECT_TRUE(Settings().ReadString("EnginePair", pair));
    EXPECT_EQ(pair, "Japanese to English");
}

TEST_F(ViewerProgramTest, AViewerStartedByComEndsWithItsLastClientBeforeAnyCommand) {
    {
        // This is the only reference and no Command is sent, so leaving the scope is what ends the
        // process. The empty log confirms that no look-up ran on the way.
        ComPtr<ITenzoAppletInterface> viewer;
        ASSERT_EQ(CoCreateInstance(CLSID_CTXPopup, nullptr, CLSCTX_LOCAL_SERVER, IID_ITenzoAppletInterface,
                                   viewer.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        ASSERT_TRUE(ViewerListening());
    }
    EXPECT_TRUE(WaitUntilListening(false));
    EXPECT_TRUE(Lookups().empty());
}

}  // namespace
}  // namespace mv::dictviewer::testing
