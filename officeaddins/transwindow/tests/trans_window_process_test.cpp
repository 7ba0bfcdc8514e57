// The stand-in translation windows as the add-ins meet them: a program that
// COM starts, translating through the helper with the real engines.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "officeaddins/common/tx_trans.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "platform/win32/sync.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"

namespace mv::officeaddins {
namespace {

using namespace std::chrono_literals;

// Used to ask whether the window's program still offers its class, which tells whether that
// program is up.
constexpr char kStopperClass[] = "{ABCE7E16-093A-4467-922B-D5823B571654}";
constexpr char kJapaneseToEnglishMutexName[] = "PiloTWStopper2";

bool HasJapanese(const std::u16string& text) {
    for (char16_t c : text)
        if ((c >= 0x3040 && c <= 0x30ff) || (c >= 0x4e00 && c <= 0x9fff)) return true;
    return false;
}

// ASCII letters only; together with HasJapanese it tells the direction of a translation without
// fixing the engine's exact words.
bool HasLatinLetters(const std::u16string& text) {
    for (char16_t c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
    return false;
}

// Opens the mutex and never creates it, so asking can't make it exist. The handle is closed at
// once, because a handle left open would keep the mutex alive and turn every later answer into
// true.
bool MutexExists() {
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kJapaneseToEnglishMutexName);
    if (!mutex) return false;
    CloseHandle(mutex);
    return true;
}

// Polls every 20 ms on the steady clock, which changes to the system time don't move. The
// condition is asked once more after the limit, so one that came true during the last sleep still
// counts.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

class TransWindowProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The windows' program draws without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Both directions are registered, as the tests below use the real engines for each of
        // them.
        for (const char* program : {"PiloTransWindow", "PiloEngine", "PiloEJTransPref", "PiloJETransEngine"})
            ASSERT_EQ(0, mv::testing::RunBuiltProgram(program, {"/RegServer"})) << program;
        for (const char* library : {"libTenzoEngineLocator.so", "libTenzoHelper.so", "libPiloJETransPref.so"})
            ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile(library)})) << library;
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The setting outlives a single test, so TearDown puts it back to false before the
        // apartment is closed.
        com::SetLocalServersRunApart(true);
    }
    void TearDown() override {
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }
};

TEST_F(TransWindowProcessTest, EnglishToJapaneseInBothModes) {
    OutlookTXTrans client;
    ASSERT_TRUE(client.CreateTransWindow(0));
    std::u16string title = u"英和翻訳", text = u"This is a pen.", translated;
    ASSERT_TRUE(client.ShowTransWindow(title, static_cast<std::int32_t>(text.size())));
    // Checked while the window is open, since only the other direction may hold the mutex.
    EXPECT_FALSE(MutexExists());
    EXPECT_TRUE(client.SetTransOutputMode(2));
    ASSERT_EQ(1, client.TranslateByTransWindow(text, translated));
    EXPECT_TRUE(HasJapanese(translated)) << ToNarrow(translated, CP_UTF8);
    EXPECT_EQ(std::u16string::npos, translated.find(u"pen"));

    EXPECT_TRUE(client.SetTransOutputMode(3));
    std::u16string two = u"This is a pen.\r\nI have a book.", bilingual;
    ASSERT_EQ(1, client.TranslateByTransWindow(two, bilingual));
    // Where the second source paragraph starts splits the result into two halves. The English
    // sources hold no Japanese, so Japanese in each half shows that both paragraphs were
    // translated and stand after their own source.
    const std::size_t second = bilingual.find(u"I have a book.");
    ASSERT_EQ(0u, bilingual.find(u"This is a pen.\r\n"));
    ASSERT_NE(std::u16string::npos, second);
    EXPECT_TRUE(HasJapanese(bilingual.substr(0, second)));
    EXPECT_TRUE(HasJapanese(bilingual.substr(second)));
    EXPECT_TRUE(client.StopTransWindow());
    client.ReleaseTransWindow();
}

TEST_F(TransWindowProcessTest, JapaneseToEnglishHoldsTheMutexExactlyWhileItRuns) {
    EXPECT_FALSE(MutexExists());
    OutlookTXTrans client;
    ASSERT_TRUE(client.CreateTransWindow(1));
    // Creating the window isn't enough: the mutex appears with ShowTransWindow and goes with
    // StopTransWindow, before the client releases the object.
    EXPECT_FALSE(MutexExists());
    std::u16string title = u"和英翻訳", text = u"犬が走る。", translated;
    ASSERT_TRUE(client.ShowTransWindow(title, 5));
    EXPECT_TRUE(MutexExists());
    EXPECT_TRUE(client.SetTransOutputMode(2));
    ASSERT_EQ(1, client.TranslateByTransWindow(text, translated));
    EXPECT_TRUE(HasLatinLetters(translated));
    EXPECT_FALSE(HasJapanese(translated));
    EXPECT_TRUE(client.StopTransWindow());
    EXPECT_FALSE(MutexExists());
    client.ReleaseTransWindow();
    // The program ends with its last client.
    EXPECT_TRUE(mv::testing::WaitUntilClassOffered(kStopperClass, false, 10s));
}

TEST_F(TransWindowProcessTest, AClientKilledMidRunEndsTheWindowProgram) {
    // The probe opens the Japanese-to-English window in its own process, so it can be killed
    // without taking the test along.
    const pid_t client = mv::testing::SpawnProgram({MV_TRANS_WINDOW_PROBE});
    ASSERT_GT(client, 0);
    // The mutex is the sign visible from outside that the probe's window is open. The long limit
    // covers the start of the window's program.
    ASSERT_TRUE(WaitFor(MutexExists, 30s));
    ASSERT_TRUE(mv::testing::ClassOffered(kStopperClass));
    // The mutex already exists before the probe asks for its translation, so this pause gives it
    // time to get into that call. Its text of 200000 lines of 7 code units, 1.4 million in all, is
    // meant to keep the call running well past the pause.
    std::this_thread::sleep_for(200ms);
    // SIGKILL can't be handled, so the client neither stops its run nor releases the window; the
    // server side has to notice the loss.
    kill(client, SIGKILL);
    mv::testing::WaitForExit(client, 5s);
    // First the run must end, which frees the mutex, and then the program itself must withdraw its
    // class.
    EXPECT_TRUE(WaitFor([] { return !MutexExists(); }, 10s));
    EXPECT_TRUE(mv::testing::WaitUntilClassOffered(kStopperClass, false, 10s));
}

}  // namespace
}  // namespace mv::officeaddins
