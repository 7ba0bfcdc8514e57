// The real program: registration on registries of their own, the server
// across processes, its end, and second starts.

#include <fcntl.h>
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
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/commonui.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "testsupport/temp_dir.h"

extern char** environ;

namespace mv::commonui {
namespace {

using namespace std::chrono_literals;
using Sections = std::map<std::string, std::set<std::string>>;

// The environment variable wins over the directory fixed at build time, so the tests can run
// against programs that were moved.
std::string BinaryDir() {
    const char* dir = std::getenv("MV_BINARY_DIR");
    return dir ? dir : MV_BINARY_DIR;
}
std::string Program() { return BinaryDir() + "/bin/PiloCommonUI"; }

// Runs a program with MEROVANCE_REGISTRY set to `registry` (empty: the test's own).
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& registry = "",
            const std::string& errorFile = "") {
    // The spawn call wants writable strings, so the arguments are copied. Pointers are taken only
    // once the vector is complete, because a growing vector would move its strings.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        // The inherited setting is left out when a new one follows, so the child sees the name
        // once and cannot pick the old value.
        if (!registry.empty() && std::string(*e).rfind("MEROVANCE_REGISTRY=", 0) == 0) continue;
        environment.push_back(*e);
    }
    if (!registry.empty()) environment.push_back("MEROVANCE_REGISTRY=" + registry);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 2 in the child, which sends its standard error there.
    if (!errorFile.empty()) posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    // The first argument is used as a path without a search through PATH, so callers pass the
    // program's full path.
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

// Polls every 5 ms so that a hanging program cannot block the tests. Gives the exit status, -2
// when a signal ended the child, or -1 when the limit passed and the child was killed.
int WaitFor(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(5ms);
    }
    kill(child, SIGKILL);
    // The killed child still has to be collected, or it would remain as a zombie.
    waitpid(child, &status, 0);
    return -1;
}

int RunProgram(const std::vector<std::string>& arguments, const std::string& registry = "") {
    return WaitFor(Spawn(arguments, registry), 30s);
}

// Has mvreg write the key to a file and reads that back as one set of lines per section, so the
// order of values does not matter.
Sections Export(const std::string& key, const std::string& registry = "") {
    const std::string file = (mv::testing::ProcessTempDir() / "export.reg").string();
    // Without this, a failed export would return the result of the previous one.
    std::remove(file.c_str());
    RunProgram({BinaryDir() + "/bin/mvreg", "export", key, file}, registry);
    Sections sections;
    std::ifstream in(file);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') {
            section = line;
            // Naming the section is enough to create it, so a key without values still appears in
            // the result.
            sections[section];
        } else if (!section.empty()) {
            // Lines before the first section, such as the file's heading, belong to no key and are
            // dropped.
            sections[section].insert(line);
        }
    }
    return sections;
}

// Gives what is new in `after`; lines that disappeared are not reported. With A holding x before,
// and A holding x and y beside an empty B after, the result is A with y and an empty B.
Sections Added(const Sections& before, const Sections& after) {
    Sections added;
    for (const auto& [section, lines] : after) {
        auto it = before.find(section);
        for (const auto& line : lines) {
            if (it == before.end() || !it->second.count(line)) added[section].insert(line);
        }
        // The loop above adds nothing for a new key without values, so the key is entered here.
        if (it == before.end()) added[section];
    }
    return added;
}

// With an empty `line` only the section itself has to exist.
bool Has(const Sections& sections, const std::string& section, const std::string& line = "") {
    auto it = sections.find(section);
    return it != sections.end() && (line.empty() || it->second.count(line));
}

// The server's socket is named after the class id in the runtime directory. Connecting tells more
// than looking for the file, since a socket file that nobody listens on refuses the connection.
bool Listening() {
    const char* runtime = std::getenv("MEROVANCE_COM_RUNTIME");
    const std::string path = std::string(runtime ? runtime : "") + "/{374375B6-0615-40E4-BD2E-73DA2F89FE76}";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Requires one spare byte, so the zeroed address still ends the path with a NUL.
    if (path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

bool WaitUntilListening(bool listening, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Listening() == listening) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look, in case the state changed during the final sleep.
    return Listening() == listening;
}

// Ends inside the bracket: users append the rest of the key and the closing bracket themselves.
const std::string kRoot = "[HKEY_CLASSES_ROOT\\";
// The script spells the class id so, and keys keep the spelling they were made with.
const std::string kClass = kRoot + "CLSID\\{374375B6-0615-40e4-BD2E-73DA2F89FE76}";

TEST(CommonUIRegistration, SwitchesOnRegistriesOfTheirOwn) {
    // Either prefix and any of these spellings register, also after another argument. In the last
    // row the switch is followed by a further argument, and nothing may be registered.
    const struct {
        std::vector<std::string> switches;
        bool registers;
    } rows[] = {
        {{"-RegServer"}, true}, {{"/regserver"}, true}, {{"-Embedding", "-RegServer"}, true}, {{"/RegServer", "x"}, false},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.switches.front() + (row.switches.size() > 1 ? " " + row.switches[1] : ""));
        // Each row gets a fresh registry, so keys left by one row cannot hide what the next one
        // fails to write.
        const std::string registry = (mv::testing::ProcessTempDir() / ("registry-" + std::to_string(number++))).string();
        std::filesystem::create_directories(registry);
        const Sections before = Export("HKCR", registry);
        std::vector<std::string> command = {Program()};
        command.insert(command.end(), row.switches.begin(), row.switches.end());
        // The row that registers nothing also ends with 0: it is then an ordinary start that COM
        // did not ask for.
        EXPECT_EQ(RunProgram(command, registry), 0);
        const Sections added = Added(before, Export("HKCR", registry));
        if (!row.registers) {
            EXPECT_TRUE(added.empty());
            continue;
        }
        EXPECT_TRUE(Has(added, kRoot + "AppID\\{5EA7F027-59C8-401b-9F46-71C6C5948F1A}]", "@=\"PiloCommonUIExe\""));
        EXPECT_TRUE(Has(added, kRoot + "AppID\\PiloCommonUI.EXE]",
                        "\"AppID\"=\"{5EA7F027-59C8-401b-9F46-71C6C5948F1A}\""));
        EXPECT_TRUE(Has(added, kRoot + "PiloCommonUI.Interface.5]", "@=\"PiloCommonUIExe Class\""));
        EXPECT_TRUE(Has(added, kRoot + "PiloCommonUI.Interface\\CurVer]", "@=\"PiloCommonUI.Interface.5\""));
        EXPECT_TRUE(Has(added, kClass + "\\ProgID]", "@=\"PiloCommonUI.Interface.5\""));
        EXPECT_TRUE(Has(added, kClass + "\\VersionIndependentProgID]", "@=\"PiloCommonUI.Interface\""));
        EXPECT_TRUE(Has(added, kClass + "\\LocalServer32]", "@=\"" + Program() + "\""));
        EXPECT_TRUE(Has(added, kClass + "]", "\"AppID\"=\"{5EA7F027-59C8-401b-9F46-71C6C5948F1A}\""));
        EXPECT_TRUE(Has(added, kRoot + "TypeLib\\{A6156673-0F69-11D4-9269-00E0292B5663}\\3.0]"));
        // The process ended with no class object left behind.
        EXPECT_FALSE(Listening());

        EXPECT_EQ(RunProgram({Program(), "-UnregServer"}, registry), 0);
        // The type library stays, and so do the empty containers the script keeps.
        for (const auto& [section, lines] : Added(before, Export("HKCR", registry))) {
            // Searching backwards from position 0 is a test for a prefix. Anything outside these
            // two branches may remain only as a key without values.
            EXPECT_TRUE(section.rfind(kRoot + "TypeLib\\", 0) == 0 || section.rfind(kRoot + "Interface\\", 0) == 0 ||
                        lines.empty())
                << section;
        }
    }
}

// Registers the program in the registry the test process itself uses, then joins COM as a client.
class CommonUIServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RunProgram({Program(), "/RegServer"}), 0);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        com::SetLocalServersRunApart(true);
    }
    // Runs after the test body, so the body's local pointers are already released when COM is
    // left.
    void TearDown() override { CoUninitialize(); }

    // Goes from the name without a version to the class id, as a client would. Asking for a local
    // server only keeps the object out of this process.
    static ComPtr<IAppletInterface4> Create() {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"PiloCommonUI.Interface", &clsid), S_OK);
        ComPtr<IAppletInterface4> applet;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IAppletInterface4,
                                   applet.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        return applet;
    }
};

TEST_F(CommonUIServerTest, AnswersAcrossProcessesAndEndsAfterTheLastRelease) {
    ComPtr<IAppletInterface4> applet = Create();
    ASSERT_TRUE(applet);
    LONG hwnd = -1;
    EXPECT_EQ(applet->GetHwnd(&hwnd), S_OK);
    EXPECT_EQ(hwnd, 0);
    Bstr x(u"x");
    Bstr y(u"y");
    EXPECT_EQ(applet->Show(), S_OK);
    EXPECT_EQ(applet->Command(1, x.Get()), S_OK);
    EXPECT_EQ(applet->PanelCommandEx(2, y.Get(), nullptr), S_OK);
    // Across processes an answer left unwritten reads 0, never stale memory.
    LONG asked = 7;
    EXPECT_EQ(applet->Inquire(&asked), S_OK);
    EXPECT_EQ(asked, 0);
    LONG quit = 7;
    EXPECT_EQ(applet->Quit(&quit), E_NOTIMPL);
    EXPECT_TRUE(Listening());  // Quit does not end it

    BSTR title = nullptr, path = nullptr, version = nullptr;
    ASSERT_EQ(applet->GetVersion(&title, &path, &version), S_OK);
    Bstr t = Bstr::Attach(title), p = Bstr::Attach(path), v = Bstr::Attach(version);
    // The real program has a version block, so its title and version appear here instead of the
    // dashes.
    EXPECT_EQ(t.View(), u"共通インターフェースユーティリティ");
    const std::string program = Program();
    // Widening byte by byte gives the right text for an ASCII path.
    EXPECT_EQ(p.View(), std::u16string(program.begin(), program.end()));
    EXPECT_EQ(v.View(), u"5, 0, 6, 1605");

    // A second start hands over and ends; the first goes on serving.
    EXPECT_EQ(RunProgram({Program(), "-Embedding"}), 1);
    EXPECT_EQ(applet->GetHwnd(&hwnd), S_OK);

    // The last release drops the application lock, which posts the quit message to the server's
    // loop. The server ends in its own time, hence the wait.
    applet.Reset();
    EXPECT_TRUE(WaitUntilListening(false, 5s));
}

TEST_F(CommonUIServerTest, EndsWhenAClientHoldingItIsKilled) {
    // The client reports through this pipe, so it is not killed before it holds the object.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t client = fork();
    if (client == 0) {
        // A client of its own that holds the object until it is killed.
        close(ready[0]);
        com::SetLocalServersRunApart(true);
        CoInitialize(nullptr);
        CLSID clsid{};
        CLSIDFromProgID(u"PiloCommonUI.Interface", &clsid);
        IUnknown* held = nullptr;
        const char answer = SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                                       reinterpret_cast<void**>(&held)))
                                ? 'y'
                                : 'n';
        [[maybe_unused]] const auto written = write(ready[1], &answer, 1);
        // Never returns, so the forked copy cannot run on into the rest of the tests, and `held`
        // is never released.
        for (;;) pause();
    }
    // With the parent's copy of the write end closed, the read below returns 0 instead of hanging
    // if the client dies without answering.
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, 'y');
    EXPECT_TRUE(Listening());
    // This signal cannot be caught, so the client sends no release and the server has to notice
    // the loss by itself.
    kill(client, SIGKILL);
    waitpid(client, nullptr, 0);
    EXPECT_TRUE(WaitUntilListening(false, 10s));
}

TEST(CommonUIStart, WithoutASwitchItEndsAtOnceSilently) {
    const std::string errors = (mv::testing::ProcessTempDir() / "stderr.txt").string();
    // There is no -Embedding switch, so RunCommonUI skips its message loop and returns 0. Standard
    // error goes to a file to show that nothing was printed.
    EXPECT_EQ(WaitFor(Spawn({Program()}, "", errors), 30s), 0);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "");
    EXPECT_FALSE(Listening());
}

}  // namespace
}  // namespace mv::commonui
