// The real program in real processes: a second start while one runs only
// hands over, and the applet members across processes.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "interfaces/touch.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"
#include "touch/main_frame.h"
#include "touch/tests/touch_process_support.h"

namespace mv::touch {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Covers the life of one instance: further starts give way to it, a COM client keeps it alive
// after its window is closed, and the client's release lets it end.
TEST(TouchProcessTest, ASecondStartOnlyHandsOverAndTheMembersWorkAcrossProcesses) {
    // Set before the spawn, because the child takes its environment from this process.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloTouch", {"/RegServer"}));
    const pid_t first = mv::testing::SpawnProgram({mv::testing::BuiltFile("PiloTouch")});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitUntilServing(30s));

    // A second start, with the registration switch too, ends without registering.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "PiloTouch.Application.4");
    // Exit code 1 marks a start that found another instance; the /RegServer run above returned 0
    // while none was running.
    EXPECT_EQ(1, mv::testing::RunBuiltProgram("PiloTouch", {}));
    EXPECT_EQ(1, mv::testing::RunBuiltProgram("PiloTouch", {"/RegServer"}));
    // The key was deleted just before the two starts, so its absence shows that neither wrote it
    // again.
    EXPECT_FALSE(applet::testing::KeyExists(HKEY_CLASSES_ROOT, "PiloTouch.Application.4"));
    EXPECT_EQ(0, waitpid(first, nullptr, WNOHANG));

    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    com::SetLocalServersRunApart(true);
    {
        // The block bounds the pointer's life: it must be released before CoUninitialize, and the
        // program cannot end while it is held.
        ComPtr<IPiloTouch> touch;
        // Activation goes by CLSID, so the ProgID key deleted above is not needed here.
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_PiloTouch, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloTouch,
                                         touch.ReleaseAndGetVoidAddressOf()));
        LONG window = 0;
        ASSERT_EQ(S_OK, touch->GetHwnd(&window));
        EXPECT_NE(window, 0);  // started by the user: the popup is there
        Bstr title, path, version;
        ASSERT_EQ(S_OK, touch->GetVersion(title.ReleaseAndGetAddressOf(), path.ReleaseAndGetAddressOf(),
                                          version.ReleaseAndGetAddressOf()));
        EXPECT_EQ(title.View(), u"タッチウィンドウ");
        EXPECT_EQ(version.View(), u"5, 0, 6, 1605");
        // Closed while a client holds the object, the program goes on.
        EXPECT_EQ(S_OK, touch->Command(1, nullptr));
        // RequestClose only queues the close or leaves it to the idle pass, so Command can return
        // while the window still exists.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(0, waitpid(first, nullptr, WNOHANG));
        ASSERT_EQ(S_OK, touch->GetHwnd(&window));
        EXPECT_EQ(window, 0);
    }
    // The last release ends it.
    EXPECT_EQ(0, mv::testing::WaitForExit(first, 30s));
    CoUninitialize();
}

// Two requests go in through COM, but the translations come back through the report file, since
// the interface call returns before anything is shown.
TEST(TouchProcessTest, ATouchFromAnotherProcessShowsTheEnginesTranslationAndTheSessionEndClosesIt) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string report = (mv::testing::ProcessTempDir() / "shown.txt").string();
    // The dictionary test uses the same file name, and texts left in the file would satisfy the
    // count at once.
    std::filesystem::remove(report);
    setenv("PILOTOUCH_REPORT", report.c_str(), 1);
    for (const char* program : {"PiloTouch", "PiloEngine", "PiloEJTransPref", "PiloJETransEngine"})
        ASSERT_EQ(0, mv::testing::RunBuiltProgram(program, {"/RegServer"})) << program;
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libPiloJETransPref.so")}));
    const std::string words = (mv::testing::ProcessTempDir() / "touch.words").string();
    // Each line is a word, a tab and its translation. The empty translation of が makes it vanish,
    // so 犬が走る。 becomes "dog runs." further down.
    std::ofstream(words, std::ios::binary) << "犬\tdog\nが\t\n走る\truns\n";
    applet::testing::WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\PiloJETransEngine", "WordList", words);
    const std::string frameKey = std::string(kTouchProfileKey) + "\\MainFrame";
    // Must be in place before the program is spawned; the dictionary-mode test does without this
    // value.
    applet::testing::WriteDword(HKEY_CURRENT_USER, frameKey, "AutoTrans", 1);

    const pid_t touchProgram = mv::testing::SpawnProgram({mv::testing::BuiltFile("PiloTouch")});
    ASSERT_GT(touchProgram, 0);
    // Made only after the pid is known to be positive, because kill with -1 would signal every
    // process it may reach. From here on a failed ASSERT, which returns early, still ends the
    // child.
    const Reaper reaper{touchProgram};
    ASSERT_TRUE(WaitUntilServing(30s));
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    com::SetLocalServersRunApart(true);
    {
        ComPtr<IPiloTouch> touch;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_PiloTouch, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloTouch,
                                         touch.ReleaseAndGetVoidAddressOf()));
        // The command string is a number, the bytes 1, 2 and 3, then the text. A hex escape
        // swallows all hex digits after it, so a text starting with a digit or a letter from A to
        // F would need a split literal.
        Bstr english(u"9\x01\x02\x03I have a dog. I read a good book every day.");
        ASSERT_EQ(S_OK, touch->Command(0, english.Get()));
        auto shown = WaitForShownTexts(report, 1, 120s);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("犬"), std::string::npos) << shown[0];
        // "dog" is in the first sentence and "book" in the second, so 犬 without 本 shows that only
        // the first sentence was translated.
        EXPECT_EQ(shown[0].find("本"), std::string::npos) << shown[0];

        Bstr japanese(u"1\x01\x02\x03犬が走る。");
        ASSERT_EQ(S_OK, touch->Command(0, japanese.Get()));
        // The report grows and is read from its start each time, so the count is 2 and the new
        // text is at index 1.
        shown = WaitForShownTexts(report, 2, 60s);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1], "dog runs.\n");
    }
    CoUninitialize();
    // Started by the user, the program outlives its client; the end of the
    // session closes the window, which writes its settings, and ends it.
    RegDeleteTreeA(HKEY_CURRENT_USER, frameKey.c_str());
    EXPECT_EQ(0, waitpid(touchProgram, nullptr, WNOHANG));
    kill(touchProgram, SIGTERM);
    // SIGTERM's default action would kill the process before it could write anything; a result of
    // 0 shows an orderly end.
    EXPECT_EQ(0, mv::testing::WaitForExit(touchProgram, 30s));
    // The key was deleted while the program ran, so finding it now proves that the closing window
    // wrote it.
    EXPECT_TRUE(applet::testing::KeyExists(HKEY_CURRENT_USER, frameKey));
    unsetenv("PILOTOUCH_REPORT");
}

// The sender program makes the request here, so this process needs no COM. Counting from 0, "dogs"
// covers positions 11 to 14 of the context, and 12 falls on its "o".
TEST(TouchProcessTest, TheSendersRecordReachesTheWindowInDictionaryModeAndTheEntryAppears) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string report = (mv::testing::ProcessTempDir() / "shown.txt").string();
    std::filesystem::remove(report);
    setenv("PILOTOUCH_REPORT", report.c_str(), 1);
    // A look-up needs PiloEngine but none of the translation components that the previous test
    // registers.
    for (const char* program : {"PiloTouch", "PiloEngine"})
        ASSERT_EQ(0, mv::testing::RunBuiltProgram(program, {"/RegServer"})) << program;
    const pid_t touchProgram = mv::testing::SpawnProgram({mv::testing::BuiltFile("PiloTouch")});
    ASSERT_GT(touchProgram, 0);
    const Reaper reaper{touchProgram};
    ASSERT_TRUE(WaitUntilServing(30s));
    // A first start is in dictionary mode; the pointer on "dogs".
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloTouchSend", {"--context", "I have two dogs.", "--position", "12"}));
    const auto shown = WaitForShownTexts(report, 1, 120s);
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the entry is headed "dog" although the pointer was on "dogs".
    EXPECT_EQ(shown[0].rfind("dog\t\n", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("犬"), std::string::npos) << shown[0];
    kill(touchProgram, SIGTERM);
    EXPECT_EQ(0, mv::testing::WaitForExit(touchProgram, 30s));
    unsetenv("PILOTOUCH_REPORT");
}

// Expects a registry in which PiloTouch is not registered. The exit codes tell the failures apart:
// 1 for a usable command line with no window to reach, 2 for one with neither a context nor a
// numeric position.
TEST(TouchProcessTest, TheSenderWithoutTheWindowRegisteredFailsWithAMessage) {
    EXPECT_EQ(1, mv::testing::RunBuiltProgram("PiloTouchSend", {"--context", "dog", "--position", "0"}));
    EXPECT_EQ(2, mv::testing::RunBuiltProgram("PiloTouchSend", {"--position", "x"}));
}

}  // namespace
}  // namespace mv::touch
