// The real program in real processes: registration, the hand-over of a
// second start, the start-up states and the bare server.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/registry.h"
#include "quick/prefs/vider_avovo_pref_file.h"
#include "quick/tests/x_display.h"
#include "testsupport/temp_dir.h"

// Handed to posix_spawn, so the child sees the variables the Process constructor has just set.
extern char** environ;

namespace mv::quick {
namespace {

using namespace std::chrono_literals;

// The environment variable wins over the folder compiled in, which lets the tests run against
// programs built elsewhere.
std::string Program() {
    const char* dir = std::getenv("MV_BINARY_DIR");
    return std::string(dir ? dir : MV_BINARY_DIR) + "/bin/TenzoQuick";
}

// Owns one child process: a child that Wait has not seen end is killed and collected by the
// destructor, so a failed assertion leaves no program running.
class Process {
public:
    // Without a display the program draws offscreen; with one it shows its
    // windows there.
    Process(const std::vector<std::string>& arguments, const std::string& report, const std::string& display = {}) {
        // The child inherits this process's environment, so the variables are set before the
        // spawn. The report and display are removed afterwards, to keep them from reaching
        // programs started later; the platform is set anew by each constructor call.
        setenv("TENZOQUICK_REPORT", report.c_str(), 1);
        setenv("QT_QPA_PLATFORM", display.empty() ? "offscreen" : "xcb", 1);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        // argv needs writable strings, and its pointers lead into these copies. The program name
        // is therefore inserted before the first pointer is taken, as a later insertion could move
        // the strings.
        std::vector<std::string> copies = arguments;
        copies.insert(copies.begin(), Program());
        std::vector<char*> argv;
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        // On failure pid_ goes back to -1, which the destructor skips; kill with -1 would signal
        // every process it is allowed to reach.
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
        unsetenv("TENZOQUICK_REPORT");
        unsetenv("DISPLAY");
    }
    pid_t Pid() const { return pid_; }
    ~Process() {
        // Once Wait has collected the child, the system may give its number to another process, so
        // it must not be signalled any more.
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The exit status, or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // Polls without blocking, because a plain waitpid has no time limit.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                // Gives -2 for a child ended by a signal, which keeps a crash apart from both an
                // exit status and the -1 of a timeout.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// A report that does not exist yet reads as empty text, so callers can poll before the program has
// written anything.
std::string ReadReport(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until the report holds the line.
bool WaitForLine(const std::string& path, const std::string& line, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // The line break is part of the search, so a line still being written does not count yet.
        if (ReadReport(path).find(line + "\n") != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class QuickProcessTest : public ::testing::Test {
protected:
    // Resident mode writes an autostart entry: into the test's folder.
    void SetUp() override { setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1); }

    std::string ReportFile(const std::string& name) { return (folder_ / name).string(); }
    // Holds the reports and the configuration folder, so the file names need to differ only within
    // one test.
    testing::TempDir folder_;
};

TEST_F(QuickProcessTest, RegistersItsClassAndComponents) {
    Process registration({"/RegServer"}, ReportFile("register"));
    ASSERT_EQ(registration.Wait(30s), 0);
    struct Case {
        HKEY root;
        const char* key;
        // An empty name reads the default value of the key.
        const char* value;
        const char* expected;
    };
    const std::string program = Program();
    for (const Case& c : {Case{HKEY_CLASSES_ROOT, "CLSID\\{10010D1D-99D3-4369-A439-6E5730A36AB3}\\LocalServer32", "",
                               program.c_str()},
                          {HKEY_CLASSES_ROOT, "TenzoQuick.Application\\CLSID", "", "{10010D1D-99D3-4369-A439-6E5730A36AB3}"},
                          {HKEY_CLASSES_ROOT, "AppID\\TenzoQuick.exe", "AppID", "{FE4964C4-C719-403C-9FEF-006A2D0DC7BF}"},
                          {HKEY_LOCAL_MACHINE, "Software\\Merovance\\TenzoMulti\\Component\\TenzoQuick.Application\\Info0",
                           "LongText", "クイック翻訳を起動し、文字列を翻訳します。"},
                          {HKEY_LOCAL_MACHINE,
                           "Software\\Merovance\\TenzoMulti\\IEAddinComponent\\{F1D53743-2FCC-42e4-B645-045BD1C24EEE}\\"
                           "TenzoQuick.Application",
                           "", "クイック翻訳"}}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(c.root, c.key, 0, KEY_READ, &key), ERROR_SUCCESS) << c.key;
        char data[512] = {};
        // One byte less than the buffer, so the last zero stays in place and ends the text even if
        // the stored value has no terminator.
        DWORD size = sizeof data - 1;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExA(key, c.value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
        EXPECT_STREQ(data, c.expected) << c.key;
        RegCloseKey(key);
    }
    Process removal({"/UnregServer"}, ReportFile("unregister"));
    ASSERT_EQ(removal.Wait(30s), 0);
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{10010D1D-99D3-4369-A439-6E5730A36AB3}", 0, KEY_READ, &key),
              ERROR_SUCCESS);
}

TEST_F(QuickProcessTest, SecondStartHandsOverAndEndsWithoutAWindow) {
    for (bool residentHidden : {false, true}) {
        SCOPED_TRACE(residentHidden ? "hidden with its icon" : "shown");
        const std::string first = ReportFile(residentHidden ? "first_hidden" : "first_shown");
        Process running(residentHidden ? std::vector<std::string>{"/STARTUP"} : std::vector<std::string>{}, first);
        // The second start must not come before the first program is up, or there would be nothing
        // to hand over to.
        ASSERT_TRUE(WaitForLine(first, residentHidden ? "window hidden, icon" : "window shown, icon"))
            << ReadReport(first);
        const std::string second = ReportFile(residentHidden ? "second_hidden" : "second_shown");
        Process again({}, second);
        EXPECT_EQ(again.Wait(20s), 0);
        EXPECT_EQ(ReadReport(second), "ended\n");  // no window was made
        EXPECT_TRUE(WaitForLine(first, "brought forward")) << ReadReport(first);
    }
}

TEST_F(QuickProcessTest, StartupStates) {
    // The arguments differ in prefix and case on purpose: "/startup" and "-Startup" both have to
    // be understood. The first shows its window, having neither hot key nor icon; the second may
    // hide it because the hot key is on.
    struct Case {
        std::vector<std::string> arguments;
        DWORD useHotKey;
        bool taskBarIcon;
        const char* expected;
    };
    for (const Case& c : {Case{{"/startup"}, 0, false, "window shown, no icon"},
                          Case{{"-Startup"}, 1, false, "window hidden, no icon"},
                          Case{{"/Embedding"}, 0, true, "bare server"}}) {
        // Written before the process is started, so that it finds these values when it comes up.
        ViderAvovoPrefFile prefs;
        prefs.Write(kUseHotKey, c.useHotKey);
        prefs.Write(kTaskBarIcon, c.taskBarIcon);
        // The first character is dropped because a slash would be taken as a folder in the path:
        // "/Embedding" gives "state_Embedding".
        const std::string report = ReportFile("state_" + c.arguments.front().substr(1));
        Process process(c.arguments, report);
        EXPECT_TRUE(WaitForLine(report, c.expected)) << c.arguments.front() << ": " << ReadReport(report);
    }
}

// Closing through the window system, as its close button does: a plain
// window ends the program, a resident one only hides, and so does one whose
// hot key is bound (no tray icon needed to bring it back). Deadlines allow
// for a busy machine.
TEST_F(QuickProcessTest, ClosingThePlainWindowEndsTheProgramAndTheResidentOneHides) {
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const struct {
        const char* name;
        DWORD resident;
        DWORD useHotKey;
    } cases[] = {{"plain", 0, 0}, {"resident", 1, 0}, {"hot key", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool resident = c.resident != 0 || c.useHotKey != 0;
        ViderAvovoPrefFile prefs;
        prefs.Write(kResidentCommand, c.resident);
        prefs.Write(kUseHotKey, c.useHotKey);
        prefs.Write(kTaskBarIcon, false);
        // Both settings go into the name, giving close_00, close_10 and close_01, so no case reads
        // the report of another.
        const std::string report = ReportFile(std::string("close_") + std::to_string(c.resident) +
                                              std::to_string(c.useHotKey));
        Process program({}, report, display.Name());
        ASSERT_TRUE(WaitForLine(report, "window shown, no icon", 60s)) << ReadReport(report);
        // The window is looked up by process number, so a window of some other program on the
        // display is not closed by mistake.
        const unsigned long window = testing::WaitForShownWindow(display.Name(), program.Pid(), 60s);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(testing::RequestWindowClose(display.Name(), window));
        if (!resident) {
            EXPECT_EQ(program.Wait(60s), 0);
            EXPECT_NE(ReadReport(report).find("ended\n"), std::string::npos) << ReadReport(report);
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // The close request is only sent, not answered, so the hiding has to be waited for.
        while (testing::WindowShown(display.Name(), window) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_FALSE(testing::WindowShown(display.Name(), window));
        // Here the timeout is the expected result: -1 after one second means the program has not
        // ended. The destructor then ends it before the next case.
        EXPECT_EQ(program.Wait(1s), -1);  // still running
    }
}

}  // namespace
}  // namespace mv::quick
