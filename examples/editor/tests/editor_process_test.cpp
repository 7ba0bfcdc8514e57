// The real program in real processes, with this test as the browser: the
// registration, a start by COM without a window, and the browser's calls
// with its engine and edit callback living in this process.

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/component_table.h"
#include "examples/editor/tests/dictionary_components.h"
#include "examples/editor/editor_report.h"
#include "examples/editor/editor_settings.h"
#include "examples/editor/frame_settings.h"
#include "examples/editor/tests/editor_doubles.h"
#include "interfaces/exmeditor.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using namespace std::chrono_literals;
using applet::testing::KeyExists;
using applet::testing::WriteBinary;
using applet::testing::WriteDword;
using applet::testing::WriteString;
using testing::FakeCallback;
using testing::FakeEngine;

// The socket's name is the class id that the registration test looks for under CLSID. With the
// variable unset the path lies directly under the root.
std::string EndpointPath() {
    const char* runtime = std::getenv("MEROVANCE_COM_RUNTIME");
    return std::string(runtime ? runtime : "") + "/{0264C0E0-7336-4890-B5C1-5C86A3510BB3}";
}

// Tries a real connection instead of looking for the socket's file, since a file left by an ended
// process refuses the connection and so counts as not listening.
bool ServerListening() {
    const std::string path = EndpointPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave one byte for the closing zero, which the zeroed address supplies. A path
    // exactly as long as sun_path is therefore refused too.
    if (path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Returns as soon as the state is the wanted one, so a long limit costs time only on failure. A
// limit of zero gives false without a single probe.
bool WaitUntil(bool listening, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ServerListening() == listening) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The browser's calls for one example: IsDialog, Show, GetHwnd, its engine,
// its callback, and example ID1.
void BrowsersSixCalls(IPiloExampleEditor* editor, IDispatch* engine, IDispatch* callback, const char16_t* memoText) {
    // Starts at -1 so that a call which succeeds without writing its answer fails the comparison
    // with 0.
    LONG value = -1;
    ASSERT_EQ(editor->IsDialog(&value), S_OK);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(editor->Show(), S_OK);
    ASSERT_EQ(editor->GetHwnd(&value), S_OK);
    EXPECT_NE(value, 0);
    // Command 1 hands over the engine and command 2 the callback. Both objects stay in this
    // process, so the program has to call back across the process border.
    EXPECT_EQ(editor->CommandEx(1, nullptr, engine), S_OK);
    EXPECT_EQ(editor->CommandEx(2, nullptr, callback), S_OK);
    Bstr id(u"ID1"), db(u"T2"), m(u"X"), s(u"x1"), tj(u"和題"), te(u"Title"), xj(u"和文。"), xe(u"Text."),
        memo(memoText);
    // The leading 0 marks an existing example, here ID1. The window tests pass 1 for a new one.
    ASSERT_EQ(editor->SetModifyObject(0, 1, id.Get(), db.Get(), m.Get(), s.Get(), tj.Get(), te.Get(), xj.Get(),
                                      xe.Get(), memo.Get()),
              S_OK);
}

// Registers the program anew for each test, so a test may unregister it without harm to the next.
// The tests keep the editor pointer in an inner block, because its release is what lets the
// program end and they check what follows.
class EditorProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any program starts, because a process takes over its environment at its
        // start.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_EQ(mv::testing::RunBuiltProgram("PiloExampleEditor", {"/RegServer"}), 0);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        com::SetLocalServersRunApart(true);
    }
    // Runs after the test body's locals are gone, so the interface pointers held there are
    // released before the apartment ends.
    void TearDown() override { CoUninitialize(); }

    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. The
    // callers test the pointer themselves before they use it.
    ComPtr<IPiloExampleEditor> Create() {
        ComPtr<IPiloExampleEditor> editor;
        EXPECT_EQ(CoCreateInstance(CLSID_PiloExampleEditorCom, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloExampleEditor,
                                   editor.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        return editor;
    }
};

TEST_F(EditorProcessTest, RegistrationWritesTheScriptAndUnregistrationTakesItBack) {
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{0264C0E0-7336-4890-B5C1-5C86A3510BB3}\\LocalServer32"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "PiloExampleEditor.Application\\CurVer"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\{677CCFE0-8F5F-4b4b-8852-7FED376B8A85}"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\PiloExampleEditor.exe"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{610F4F5D-6D67-47C1-A03F-C67F71D80D1A}\\5.0"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Merovance\\Tenzo\\Component\\PiloExampleEditor.Application"));
    // Written with a dash where SetUp uses a slash, so both forms of the switch are covered.
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloExampleEditor", {"-UnregServer"}), 0);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{0264C0E0-7336-4890-B5C1-5C86A3510BB3}"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Merovance\\Tenzo\\Component\\PiloExampleEditor.Application"));
    // The type library's key outlives the unregistration, unlike the class and component keys
    // above.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{610F4F5D-6D67-47C1-A03F-C67F71D80D1A}\\5.0"));
}

TEST_F(EditorProcessTest, AStartByComWithoutShowEndsAtTheRelease) {
    {
        ComPtr<IPiloExampleEditor> editor = Create();
        ASSERT_TRUE(editor);
        LONG value = -1;
        ASSERT_EQ(editor->GetHwnd(&value), S_OK);
        // Without Show there is no window, yet the call succeeds and answers 0.
        EXPECT_EQ(value, 0);
        ASSERT_EQ(editor->IsDirty(&value), S_OK);
        EXPECT_EQ(value, 0);
        Bstr a(u"a"), b(u"b");
        EXPECT_EQ(editor->SetModifiedID(a.Get(), b.Get(), a.Get()), S_OK);
        // Shows that the endpoint was up while the object was held. Otherwise the wait below would
        // also pass for a program that never listened.
        EXPECT_TRUE(ServerListening());
    }
    EXPECT_TRUE(WaitUntil(false, 30s));
}

TEST_F(EditorProcessTest, TheBrowsersCallsWithItsEngineAndCallback) {
    // Engine and callback live outside the inner block, so the engine's call list can still be
    // read after the program has let go of it.
    auto engine = MakeComObject<FakeEngine>();
    auto callback = MakeComObject<FakeCallback>();
    {
        ComPtr<IPiloExampleEditor> editor = Create();
        ASSERT_TRUE(editor);
        BrowsersSixCalls(editor.Get(), engine.Get(), callback.Get(), u"");
        LONG value = -1;
        ASSERT_EQ(editor->IsDirty(&value), S_OK);
        EXPECT_EQ(value, 0);
        // An object that is no engine.
        EXPECT_EQ(editor->CommandEx(1, nullptr, callback.Get()), E_OUTOFMEMORY);
        // The handed-over engine was never initialised or terminated here.
        EXPECT_TRUE(engine->calls.empty());
        // Closed while held: the program goes on until the release.
        EXPECT_EQ(editor->CommandEx(3, nullptr, nullptr), S_OK);
        // Gives a program that would wrongly end on the close the time to do so. Without the pause
        // the next check could pass merely by being early.
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(ServerListening());
        ASSERT_EQ(editor->GetHwnd(&value), S_OK);
        EXPECT_EQ(value, 0);
    }
    EXPECT_TRUE(WaitUntil(false, 30s));
    // Checked again after the end, because the program's shutdown must not terminate an engine
    // that belongs to the browser.
    for (const auto& call : engine->calls) EXPECT_NE(call, "TerminateEngine");
}

// The program's trace: "SetModifyObject returns" is written as the call's
// last step, "shown" with the five fields once a whole example is in them.
std::vector<std::string> ReportLines(const std::string& file) {
    // A file that does not exist yet gives an empty list, which the polling below relies on while
    // the program is still starting.
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(EditorProcessTest, TheTakeOverRunsAfterTheLastCallHasReturned) {
    const std::string report = (mv::testing::ProcessTempDir() / "editor-report.txt").string();
    // A report left by an earlier run would already hold the awaited lines.
    std::remove(report.c_str());
    // Must be set before Create so that the started program finds it. It is removed at the end, so
    // programs of later tests start without it.
    setenv(kEditorReportVariable, report.c_str(), 1);
    auto engine = MakeComObject<FakeEngine>();
    auto callback = MakeComObject<FakeCallback>();
    // The trace lists title and text of one language together, while SetModifyObject takes both
    // titles first and then both texts.
    const std::string shown = "shown\t和題\t和文。\tTitle\tText.\tメモ";
    {
        ComPtr<IPiloExampleEditor> editor = Create();
        ASSERT_TRUE(editor);
        BrowsersSixCalls(editor.Get(), engine.Get(), callback.Get(), u"メモ");
        LONG value = -1;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::vector<std::string> lines;
        // Each round reads the whole file again, and the checks below use the last list read, so
        // both lines are looked up in one state of the report.
        while (std::chrono::steady_clock::now() < deadline) {
            lines = ReportLines(report);
            if (std::find(lines.begin(), lines.end(), shown) != lines.end()) break;
            std::this_thread::sleep_for(10ms);
        }
        const auto returned = std::find(lines.begin(), lines.end(), "SetModifyObject returns ID1");
        const auto taken = std::find(lines.begin(), lines.end(), shown);
        ASSERT_NE(taken, lines.end()) << "the example never reached the fields";
        // A missing line would give end(), which compares greater than any found position and
        // would be mistaken for a wrong order.
        ASSERT_NE(returned, lines.end());
        EXPECT_LT(returned, taken) << "the example was taken over inside the call";
        ASSERT_EQ(editor->IsDirty(&value), S_OK);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(editor->CommandEx(3, nullptr, nullptr), S_OK);
    }
    unsetenv(kEditorReportVariable);
    EXPECT_TRUE(WaitUntil(false, 30s));
}

// The program on a screen whose work area is (0, 0, 1024, 738).
void UseTableScreen() {
    // The temporary stream closes at the end of its statement, so the file is complete before a
    // program reads it.
    const auto config = mv::testing::ProcessTempDir() / "screen-1024x738.json";
    std::ofstream(config) << R"({"windowFrameMargins": false, "screens": [{"name": "Table", "x": 0, "y": 0,
        "width": 1024, "height": 738, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    // Replaces the plain offscreen platform from SetUp, so it must run before the first Create.
    // The next test's SetUp puts the plain one back.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
}

// Polls a value the program writes on its way out, after its endpoint went.
std::optional<DWORD> WaitForSetting(const char* name, DWORD expected) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    DWORD value = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // The default 0xFFFFFFFF marks a missing value. After the time limit the last value read
        // is returned, so a failure shows the wrong number, or nothing if none was stored.
        value = ReadSettingDword("Settings", name, 0xFFFFFFFF);
        if (value == expected) return value;
        std::this_thread::sleep_for(20ms);
    }
    return value == 0xFFFFFFFF ? std::nullopt : std::optional<DWORD>(value);
}

// The window's place is seen only through what the program stores at its close: each case prepares
// the settings, shows and closes the window, then reads the rectangle back.
TEST_F(EditorProcessTest, TheRealWindowOpensWhereThePlacementTableSays) {
    UseTableScreen();
    const std::string settings = std::string(kEditorKey) + "\\Settings";
    struct Case {
        const char* name;
        DWORD productType;
        std::function<void()> store;
        FrameRect frame;
    };
    // The returned function copies r, which is gone when the case runs, but refers to settings,
    // which outlives the table.
    const auto rectangle = [&](FrameRect r) { return [&settings, r] { WriteBinary(HKEY_CURRENT_USER, settings, "WindowPos", EncodeWindowPos(r)); }; };
    // Rectangles are left, top, right, bottom. With nothing stored the frame is 600 by 638 at
    // (200, 100). A stored left edge of 2000 lies beyond the 1024 wide area, so the frame takes
    // the full width from 100 to 700. Product type 1 ignores even a usable rectangle and puts a
    // 400 wide frame at the right edge, 624 to 1024.
    const Case cases[] = {
        {"none", 0, [] {}, {200, 100, 800, 738}},
        {"off the work area", 0, rectangle({2000, 50, 2600, 700}), {0, 100, 1024, 700}},
        {"on the work area", 0, rectangle({10, 20, 510, 620}), {10, 20, 510, 620}},
        {"school edition", 1, rectangle({10, 20, 510, 620}), {624, 100, 1024, 700}},
        {"REG_SZ", 0, [&] { WriteString(HKEY_CURRENT_USER, settings, "WindowPos", "0123456789abcde"); },
         {200, 100, 800, 738}},
        {"15 bytes", 0,
         [&] {
             // One byte short counts as nothing stored. The string case above has fifteen
             // characters and a closing zero, sixteen bytes in all, and still gives the default
             // place.
             std::vector<BYTE> value = EncodeWindowPos({10, 20, 510, 620});
             value.pop_back();
             WriteBinary(HKEY_CURRENT_USER, settings, "WindowPos", value);
         },
         {200, 100, 800, 738}},
    };
    for (const Case& c : cases) {
        // The close of the previous case stored a rectangle, which would otherwise decide this
        // one. The deletion has to come before the case stores its own value.
        RegDeleteTreeA(HKEY_CURRENT_USER, settings.c_str());
        WriteDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", "ProductType", c.productType);
        c.store();
        {
            ComPtr<IPiloExampleEditor> editor = Create();
            ASSERT_TRUE(editor) << c.name;
            ASSERT_EQ(editor->Show(), S_OK);
            // The close stores where the window was.
            EXPECT_EQ(editor->CommandEx(3, nullptr, nullptr), S_OK);
        }
        // The next case needs a new process, since a running program has already placed its
        // window.
        ASSERT_TRUE(WaitUntil(false, 30s)) << c.name;
        // Read without polling, because the close has stored the rectangle before the object is
        // released.
        EXPECT_EQ(ReadWindowPos(), c.frame) << c.name;
    }
    WriteDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", "ProductType", 0);
}

TEST_F(EditorProcessTest, TheProgramWritesTheCurrentDictionaryAtExit) {
    testing::RegisterThreeDictionaries();
    // The third is kept; one past the list falls back to the first, which
    // is what the exit writes.
    for (const auto& [stored, atExit] : {std::pair<DWORD, DWORD>{2, 2}, {7, 0}}) {
        // Stored before the start, since the program is to find it there. Three dictionaries have
        // the indexes 0 to 2, so 7 is past the list.
        WriteSettingDword("Settings", "SelDict", stored);
        {
            ComPtr<IPiloExampleEditor> editor = Create();
            ASSERT_TRUE(editor);
            ASSERT_EQ(editor->Show(), S_OK);
            EXPECT_EQ(editor->CommandEx(3, nullptr, nullptr), S_OK);
        }
        ASSERT_TRUE(WaitUntil(false, 30s));
        // The endpoint goes before this value is written, so it is polled. In the second round the
        // poll can still see 7 until the exit writes 0.
        EXPECT_EQ(WaitForSetting("SelDict", atExit), atExit) << stored;
    }
}

}  // namespace
}  // namespace mv::examples
