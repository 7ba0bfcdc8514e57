// The real program in real processes: registration seen in a registry
// export, a second start handed over to the first, and the applet members
// across processes.

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "examples/applet/version_strings.h"
#include "examples/browser/browser_settings.h"
#include "interfaces/applet.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "testsupport/temp_dir.h"

// Starts the built browser program and the registry export tool as child processes and checks what
// they leave behind, from exit codes and registry entries to a listening socket. Spawn and WaitFor
// carry the process runs; Export and Added turn the registry into before and after snapshots whose
// difference is checked. ServerListening and WaitUntil tell whether the program is up by
// connecting to its socket. The COM tests then activate the class from this process and call its
// members. The registry and the environment are shared by the processes, so snapshots and setenv
// must come before the run they concern.
extern char** environ;

namespace mv::examples {
namespace {

using namespace std::chrono_literals;

std::string BinaryDir() {
    const char* dir = std::getenv("MV_BINARY_DIR");
    return dir ? dir : MV_BINARY_DIR;
}
std::string Program() { return BinaryDir() + "/bin/PiloExampleBrowser"; }

// posix_spawn does no PATH search, so the first argument has to be a path to the program. The
// child gets this process's environ, including what setenv put there earlier.
pid_t Spawn(const std::vector<std::string>& arguments) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    // argv holds pointers into copies, so copies must be complete before this loop and stay
    // untouched until the spawn.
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
        // A process ended by a signal gives -2, which no exit code (0 to 255) and no timeout (-1)
        // can be mistaken for.
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(10ms);
    }
    kill(child, SIGKILL);
    // Collects the killed child, which would otherwise stay behind as a zombie.
    waitpid(child, &status, 0);
    return -1;
}

int RunProgram(const std::vector<std::string>& arguments) { return WaitFor(Spawn(arguments), 30s); }

// The registry below a key as export sections: "[key]" -> its value lines.
std::map<std::string, std::set<std::string>> Export(const std::string& key) {
    const std::string file = (mv::testing::ProcessTempDir() / "export.reg").string();
    // Without this, an export that fails would be read as the previous one's result; now it gives
    // an empty map.
    std::remove(file.c_str());
    RunProgram({BinaryDir() + "/bin/mvreg", "export", key, file});
    std::map<std::string, std::set<std::string>> sections;
    std::ifstream in(file);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        // Strips the carriage return of a CRLF line end, as getline removes just the newline and
        // the lines are compared whole.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') {
            section = line;
            // Creates the entry even when no value follows, so empty keys show up in the map too.
            sections[section];
        } else if (!section.empty()) {
            // Lines ahead of the first section, such as a file header, are dropped by the check
            // above.
            sections[section].insert(line);
        }
    }
    return sections;
}

// The difference goes one way: removed sections and lines are not reported, and a changed value
// appears as its new line. With [A]: {x} before and [A]: {x, y}, [B]: {} after, the result is [A]:
// {y}, [B]: {}.
std::map<std::string, std::set<std::string>> Added(const std::map<std::string, std::set<std::string>>& before,
                                                   const std::map<std::string, std::set<std::string>>& after) {
    std::map<std::string, std::set<std::string>> added;
    for (const auto& [section, lines] : after) {
        auto it = before.find(section);
        if (it == before.end()) {
            added[section] = lines;
            continue;
        }
        for (const auto& line : lines) {
            // The section is created at its first new line, so an unchanged one stays out and the
            // result can be tested with empty().
            if (!it->second.count(line)) added[section].insert(line);
        }
    }
    return added;
}

// With the default empty line, the section's presence is enough.
bool Has(const std::map<std::string, std::set<std::string>>& sections, const std::string& section,
         const std::string& line = "") {
    auto it = sections.find(section);
    return it != sections.end() && (line.empty() || it->second.count(line));
}

// The socket is named after the class id that the registration test looks up under CLSID, in the
// directory given by the environment.
std::string EndpointPath() {
    const char* runtime = std::getenv("MEROVANCE_COM_RUNTIME");
    return std::string(runtime ? runtime : "") + "/{07479CEC-8074-48AD-B40A-2AEF60C752A9}";
}

bool ServerListening() {
    const std::string path = EndpointPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Refusing an equal length keeps one byte for the terminating zero, which the zeroed address
    // supplies after the copy.
    if (path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // Connecting tells more than finding the file would: a socket file left by an ended process
    // refuses the connection.
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Polls for either state, so it serves to await the program's start (true) as well as its end
// (false).
bool WaitUntil(bool listening, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ServerListening() == listening) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class BrowserProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the program is run, because children inherit the environment at their start.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_EQ(RunProgram({Program(), "/RegServer"}), 0);
    }
};

TEST(BrowserRegistration, RegServerWritesTheScriptsAndUnregServerRemovesAllButTheTypeLibrary) {
    // Taken ahead of the registration, since entries already present here would be missing from
    // Added and fail the checks below. That is also why this test does without the fixture, whose
    // SetUp registers.
    const auto classesBefore = Export("HKCR");
    const auto machineBefore = Export("HKLM\\Software\\Merovance");
    ASSERT_EQ(RunProgram({Program(), "/RegServer"}), 0);
    const auto classes = Added(classesBefore, Export("HKCR"));
    const auto machine = Added(machineBefore, Export("HKLM\\Software\\Merovance"));

    const std::string root = "[HKEY_CLASSES_ROOT\\";
    EXPECT_TRUE(Has(classes, root + "AppID\\{9377FC83-54F0-4305-831C-BFEEED9E63F9}]", "@=\"PiloExampleBrowser\""));
    EXPECT_TRUE(Has(classes, root + "AppID\\PiloExampleBrowser.EXE]",
                    "\"AppID\"=\"{9377FC83-54F0-4305-831C-BFEEED9E63F9}\""));
    EXPECT_TRUE(Has(classes, root + "PiloExampleBrowser.Application.5\\CLSID]",
                    "@=\"{07479CEC-8074-48AD-B40A-2AEF60C752A9}\""));
    EXPECT_TRUE(Has(classes, root + "PiloExampleBrowser.Application\\CurVer]", "@=\"PiloExampleBrowser.Application.5\""));
    EXPECT_TRUE(Has(classes, root + "CLSID\\{07479CEC-8074-48AD-B40A-2AEF60C752A9}\\LocalServer32]",
                    "@=\"" + Program() + "\""));
    EXPECT_TRUE(Has(classes, root + "CLSID\\{07479CEC-8074-48AD-B40A-2AEF60C752A9}]",
                    "\"AppID\"=\"{9377FC83-54F0-4305-831C-BFEEED9E63F9}\""));
    EXPECT_TRUE(Has(classes, root + "TypeLib\\{F9FD5A19-2FF2-11D2-8D16-0020AF12A0B0}\\5.0]"));

    const std::string component = "[HKEY_LOCAL_MACHINE\\Software\\Merovance\\Tenzo\\Component\\PiloExampleBrowser.Application\\";
    EXPECT_TRUE(Has(machine, component + "Info0]", "\"Text\"=\"例文ブラウザ\""));
    // The export writes a dword as eight hex digits: 1e is 30, and below 3f is 63 and 6e is 110.
    EXPECT_TRUE(Has(machine, component + "Info0]", "\"GroupID\"=dword:0000001e"));
    EXPECT_TRUE(Has(machine, component + "MenuExt0]", "\"Option\"=dword:0000003f"));
    EXPECT_TRUE(Has(machine, component + "MenuExt0]", "\"Order\"=dword:0000006e"));
    EXPECT_TRUE(Has(machine, component + "MenuExt0]", "\"Script\"=\"res://" + Program() + "/160\""));
    const std::string group =
        "[HKEY_LOCAL_MACHINE\\Software\\Merovance\\IEAddinComponents\\{43A61C82-179D-488d-9FB8-FC8266AF9B36}";
    EXPECT_TRUE(Has(machine, group + "]", "@=\"書く\""));
    EXPECT_TRUE(Has(machine, group + "\\PiloExampleBrowser.Application:Info0]"));

    // The switch is given with a dash here and a slash above, so both forms get exercised.
    ASSERT_EQ(RunProgram({Program(), "-UnregServer"}), 0);
    // What stays is the type library with its interfaces, and the empty
    // containers the scripts keep (AppID, CLSID, the suite's lists).
    for (const auto& [section, lines] : Added(classesBefore, Export("HKCR"))) {
        // rfind with position 0 can match at the start alone, which makes it a prefix test.
        const bool typeLibrary = section.rfind(root + "TypeLib\\", 0) == 0 || section.rfind(root + "Interface\\", 0) == 0;
        EXPECT_TRUE(typeLibrary || lines.empty()) << section;
    }
    const std::set<std::string> kept = {
        "[HKEY_LOCAL_MACHINE\\Software\\Merovance]",
        "[HKEY_LOCAL_MACHINE\\Software\\Merovance\\Tenzo]",
        "[HKEY_LOCAL_MACHINE\\Software\\Merovance\\Tenzo\\Component]",
        "[HKEY_LOCAL_MACHINE\\Software\\Merovance\\IEAddinComponents]",
    };
    for (const auto& [section, lines] : Added(machineBefore, Export("HKLM\\Software\\Merovance"))) {
        // The listed keys may stay but need not, and none of them may have gained a value.
        EXPECT_TRUE(kept.count(section) && lines.empty()) << section;
    }
}

TEST_F(BrowserProcessTest, ASecondStartHandsOverAndTheMembersWorkAcrossProcesses) {
    // "/RegServer x" is no switch: the program starts with its window.
    const pid_t first = Spawn({Program(), "/RegServer", "x"});
    // Waits for the first process to listen, so that the activation below finds it running.
    ASSERT_TRUE(WaitUntil(true, 30s));
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    com::SetLocalServersRunApart(true);
    {
        // The block releases this pointer before the wait for the process's end and before
        // CoUninitialize.
        ComPtr<IPiloExampleBrowser> browser;
        ASSERT_EQ(CoCreateInstance(CLSID_ComPiloExampleBrowser, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloExampleBrowser,
                                   browser.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        LONG window = 0;
        ASSERT_EQ(browser->GetHwnd(&window), S_OK);
        EXPECT_NE(window, 0);

        // Second starts end at once, with or without the registration switch.
        const auto classes = Export("HKCR");
        // Exit code 1 marks a start that was handed over; a registration that was carried out ends
        // with 0, as in SetUp.
        EXPECT_EQ(RunProgram({Program()}), 1);
        EXPECT_EQ(RunProgram({Program(), "/RegServer"}), 1);
        EXPECT_TRUE(Added(classes, Export("HKCR")).empty());
        // With WNOHANG, 0 means that the child exists and has not ended.
        EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);  // the first one goes on

        Bstr apple(u"apple");
        EXPECT_EQ(browser->Command(5, apple.Get()), S_OK);
        BSTR title = nullptr;
        BSTR path = nullptr;
        BSTR version = nullptr;
        ASSERT_EQ(browser->GetVersion(&title, &path, &version), S_OK);
        // Attach takes over the returned strings, so they are freed at the end of the block.
        Bstr t = Bstr::Attach(title), p = Bstr::Attach(path), v = Bstr::Attach(version);
        EXPECT_EQ(t.View(), u"例文ブラウザ");
        EXPECT_EQ(v.View(), u"5, 0, 6, 1605");
        EXPECT_NE(p.View().find(u"/bin/PiloExampleBrowser"), std::u16string_view::npos);

        LONG result = -1;
        EXPECT_EQ(browser->Quit(&result), S_OK);
        EXPECT_EQ(result, 0);
    }
    // Closed while held, the program went on; the last release ends it.
    EXPECT_EQ(WaitFor(first, 30s), 0);
    CoUninitialize();
}

TEST_F(BrowserProcessTest, AStartByComHasNoWindowUntilASecondStartShowsIt) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    com::SetLocalServersRunApart(true);
    {
        ComPtr<IPiloExampleBrowser> browser;
        // Nothing was spawned beforehand, so it is this activation that brings the program up.
        ASSERT_EQ(CoCreateInstance(CLSID_ComPiloExampleBrowser, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloExampleBrowser,
                                   browser.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        // Starts at -1 so that the 0 checked below must have been written by the call.
        LONG window = -1;
        ASSERT_EQ(browser->GetHwnd(&window), S_OK);
        EXPECT_EQ(window, 0);
        // The second start ends with 1, and the window it asked for is then found in the process
        // that browser is connected to.
        EXPECT_EQ(RunProgram({Program()}), 1);
        ASSERT_EQ(browser->GetHwnd(&window), S_OK);
        EXPECT_NE(window, 0);
        LONG result = -1;
        EXPECT_EQ(browser->Quit(&result), S_OK);
    }
    // The test has no process id to wait for here, so the end is seen by the socket no longer
    // accepting connections.
    EXPECT_TRUE(WaitUntil(false, 30s));
    CoUninitialize();
}

}  // namespace
}  // namespace mv::examples
