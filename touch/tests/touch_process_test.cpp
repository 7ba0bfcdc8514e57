// The real program in real processes: a second start while one runs only
// hands over, and the applet members across processes.

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "testsupport/temp_dir.h"
#include "touch/main_frame.h"

extern char** environ;

namespace mv::touch {
namespace {

using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& arguments) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return child;
}

// The exit status, or -1 when the process did not end in time (it is killed then).
int WaitFor(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(10ms);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// Ends a started program that is still running: a failed expectation must
// not leave it behind.
struct Reaper {
    pid_t child;
    ~Reaper() {
        if (waitpid(child, nullptr, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
};

// The running program offers its class at its endpoint.
bool WaitUntilServing(std::chrono::milliseconds limit) {
    const char* runtime = std::getenv("MEROVANCE_COM_RUNTIME");
    const std::string path = std::string(runtime ? runtime : "") + "/{395E7E66-032A-4142-9A67-4E67F5ED290B}";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return false;
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (connected) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(TouchProcessTest, ASecondStartOnlyHandsOverAndTheMembersWorkAcrossProcesses) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloTouch", {"/RegServer"}));
    const pid_t first = Spawn({mv::testing::BuiltFile("PiloTouch")});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitUntilServing(30s));

    // A second start, with the registration switch too, ends without registering.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "PiloTouch.Application.4");
    EXPECT_EQ(1, mv::testing::RunBuiltProgram("PiloTouch", {}));
    EXPECT_EQ(1, mv::testing::RunBuiltProgram("PiloTouch", {"/RegServer"}));
    EXPECT_FALSE(applet::testing::KeyExists(HKEY_CLASSES_ROOT, "PiloTouch.Application.4"));
    EXPECT_EQ(0, waitpid(first, nullptr, WNOHANG));

    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    com::SetLocalServersRunApart(true);
    {
        ComPtr<IPiloTouch> touch;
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
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(0, waitpid(first, nullptr, WNOHANG));
        ASSERT_EQ(S_OK, touch->GetHwnd(&window));
        EXPECT_EQ(window, 0);
    }
    // The last release ends it.
    EXPECT_EQ(0, WaitFor(first, 30s));
    CoUninitialize();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The texts the program reported as shown, each ended by a line "\x1e".
std::vector<std::string> WaitForShownTexts(const std::string& report, std::size_t count,
                                           std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> texts;
    do {
        texts.clear();
        const std::string all = ReadFile(report);
        std::size_t start = 0;
        for (std::size_t end; (end = all.find("\n\x1e\n", start)) != std::string::npos; start = end + 3)
            texts.push_back(all.substr(start, end - start));
        if (texts.size() >= count) break;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return texts;
}

TEST(TouchProcessTest, ATouchFromAnotherProcessShowsTheEnginesTranslationAndTheSessionEndClosesIt) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string report = (mv::testing::ProcessTempDir() / "shown.txt").string();
    std::filesystem::remove(report);
    setenv("PILOTOUCH_REPORT", report.c_str(), 1);
    for (const char* program : {"PiloTouch", "PiloEngine", "PiloEJTransPref", "PiloJETransEngine"})
        ASSERT_EQ(0, mv::testing::RunBuiltProgram(program, {"/RegServer"})) << program;
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libPiloJETransPref.so")}));
    const std::string words = (mv::testing::ProcessTempDir() / "touch.words").string();
    std::ofstream(words, std::ios::binary) << "犬\tdog\nが\t\n走る\truns\n";
    applet::testing::WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\PiloJETransEngine", "WordList", words);
    const std::string frameKey = std::string(kTouchProfileKey) + "\\MainFrame";
    applet::testing::WriteDword(HKEY_CURRENT_USER, frameKey, "AutoTrans", 1);

    const pid_t touchProgram = Spawn({mv::testing::BuiltFile("PiloTouch")});
    ASSERT_GT(touchProgram, 0);
    const Reaper reaper{touchProgram};
    ASSERT_TRUE(WaitUntilServing(30s));
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    com::SetLocalServersRunApart(true);
    {
        ComPtr<IPiloTouch> touch;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_PiloTouch, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloTouch,
                                         touch.ReleaseAndGetVoidAddressOf()));
        Bstr english(u"9\x01\x02\x03I have a dog. I read a good book every day.");
        ASSERT_EQ(S_OK, touch->Command(0, english.Get()));
        auto shown = WaitForShownTexts(report, 1, 120s);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("犬"), std::string::npos) << shown[0];
        EXPECT_EQ(shown[0].find("本"), std::string::npos) << shown[0];

        Bstr japanese(u"1\x01\x02\x03犬が走る。");
        ASSERT_EQ(S_OK, touch->Command(0, japanese.Get()));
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
    EXPECT_EQ(0, WaitFor(touchProgram, 30s));
    EXPECT_TRUE(applet::testing::KeyExists(HKEY_CURRENT_USER, frameKey));
    unsetenv("PILOTOUCH_REPORT");
}

TEST(TouchProcessTest, TheSendersRecordReachesTheWindowInDictionaryModeAndTheEntryAppears) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string report = (mv::testing::ProcessTempDir() / "shown.txt").string();
    std::filesystem::remove(report);
    setenv("PILOTOUCH_REPORT", report.c_str(), 1);
    for (const char* program : {"PiloTouch", "PiloEngine"})
        ASSERT_EQ(0, mv::testing::RunBuiltProgram(program, {"/RegServer"})) << program;
    const pid_t touchProgram = Spawn({mv::testing::BuiltFile("PiloTouch")});
    ASSERT_GT(touchProgram, 0);
    const Reaper reaper{touchProgram};
    ASSERT_TRUE(WaitUntilServing(30s));
    // A first start is in dictionary mode; the pointer on "dogs".
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloTouchSend", {"--context", "I have two dogs.", "--position", "12"}));
    const auto shown = WaitForShownTexts(report, 1, 120s);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("dog\t\n", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("犬"), std::string::npos) << shown[0];
    kill(touchProgram, SIGTERM);
    EXPECT_EQ(0, WaitFor(touchProgram, 30s));
    unsetenv("PILOTOUCH_REPORT");
}

TEST(TouchProcessTest, TheSenderWithoutTheWindowRegisteredFailsWithAMessage) {
    EXPECT_EQ(1, mv::testing::RunBuiltProgram("PiloTouchSend", {"--context", "dog", "--position", "0"}));
    EXPECT_EQ(2, mv::testing::RunBuiltProgram("PiloTouchSend", {"--position", "x"}));
}

}  // namespace
}  // namespace mv::touch
