// The program in real processes: registration by script 102, and a second
// stand-alone start that hands over to the first and ends without a sheet.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "clientbase/appbase/shared_pref_files.h"
#include "interfaces/options.h"
#include "options/options_report.h"
#include "interfaces/suite_components.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/registry_access.h"
#include "platform/com/remote/remote.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::options {
namespace {

using namespace std::chrono_literals;

// Runs the built options program as separate processes and watches it from outside: through
// registry exports, its COM class, exit codes and a report file. SetUp registers the program and
// the engine locator before a test starts anything, because activation and the engine list both go
// through the registry. The children inherit this process's environment, so a variable meant for
// one has to be set before it is spawned. The programs stay open with their sheet, so the tests
// that start one also end it.
constexpr char kProgram[] = "TenzoOptions";
// The class id in its registry spelling, used for the key names and for the wait until the class
// is offered.
constexpr char kClsid[] = "{FEA34D51-380F-458E-A9C0-4B8689E1BF3E}";

class OptionsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Inherited by the spawned programs, which can then create their windows without a
        // display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-registered program.
        ASSERT_EQ(mv::testing::RunBuiltProgram(kProgram, {"/RegServer"}), 0);
        // The real locator; no engine unless a test registers one.
        ASSERT_EQ(mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libTZTranslationEngineLocator.so")}),
                  0);
    }
};

TEST_F(OptionsProgramTest, RegistrationWritesTheClassAndTheComponentEntry) {
    const auto component = mv::testing::ExportRegistry(
        "HKEY_LOCAL_MACHINE\\Software\\Merovance\\TenzoMulti\\Component\\TenzoOptions.TenzoCommonPreferencesEditor");
    // The component's values lie one level down, in the subkey Info0, so this is the section
    // searched and not the exported key itself.
    const std::string info =
        "[HKEY_LOCAL_MACHINE\\Software\\Merovance\\TenzoMulti\\Component\\TenzoOptions.TenzoCommonPreferencesEditor\\Info0]";
    // Export text gives numbers as eight hexadecimal digits: 00000050 is 80, 00000064 is 100 and
    // 0000000a is 10.
    for (const char* line : {"\"GroupID\"=dword:00000050", "\"IconNo\"=dword:00000064", "\"Order\"=dword:0000000a",
                             "\"Pickwell\"=dword:00000000", "\"Option\"=dword:00000000", "\"Text\"=\"共通環境設定\"",
                             "\"ShortText\"=\"共通環境設定\"",
                             "\"LongText\"=\"マルチリンガル用の共通環境設定を起動します。\""}) {
        EXPECT_TRUE(mv::testing::HasSection(component, info, line)) << line;
    }
    const std::string key = std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kClsid;
    const auto server = mv::testing::ExportRegistry(key);
    // "@" is a key's default value. The line must match the bare program path, without added
    // quotes or switches.
    EXPECT_TRUE(mv::testing::HasSection(server, "[" + key + "\\LocalServer32]",
                                        "@=\"" + mv::testing::BuiltFile(kProgram) + "\""));
    EXPECT_TRUE(mv::testing::HasSection(server, "[" + key + "\\TypeLib]",
                                        "@=\"{94CAA2C7-203D-4194-A640-547705EBF52D}\""));
    // The name without a number leads through CurVer to the numbered one, here ".1".
    const auto progId = mv::testing::ExportRegistry("HKEY_CLASSES_ROOT\\TenzoOptions.TenzoCommonPreferencesEditor");
    EXPECT_TRUE(mv::testing::HasSection(progId, "[HKEY_CLASSES_ROOT\\TenzoOptions.TenzoCommonPreferencesEditor\\CurVer]",
                                        "@=\"TenzoOptions.TenzoCommonPreferencesEditor.1\""));
}

TEST_F(OptionsProgramTest, ASecondStartBringsTheFirstSheetForwardAndEnds) {
    const pid_t first = mv::testing::SpawnBuiltProgram(kProgram, {});
    ASSERT_GT(first, 0);
    // A shared_ptr runs its deleter even when it holds a null pointer, so the first program is
    // ended on each way out of the test, a failed ASSERT included.
    std::shared_ptr<void> reaper(nullptr, [first](void*) {
        // Signal 0 sends nothing and just asks whether the process exists.
        if (kill(first, 0) == 0) kill(first, SIGKILL);
        mv::testing::WaitForExit(first, 5s);
    });
    // The second start can hand over only to a program that already offers its class; started
    // sooner, it could become a first one itself.
    ASSERT_TRUE(mv::testing::WaitUntilClassOffered(kClsid, true, 30s));

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    com::SetLocalServersRunApart(true);
    {
        // The running program's applet object names its sheet, and shows it
        // again for another client of that process.
        ComPtr<ITenzoAppletInterface> applet;
        // CLSCTX_LOCAL_SERVER rules out an in-process object, so the call reaches a program in
        // another process.
        ASSERT_EQ(CoCreateInstance(CLSID_TenzoCommonPreferencesEditor, nullptr, CLSCTX_LOCAL_SERVER,
                                   IID_ITenzoAppletInterface, applet.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        LONG window = 0;
        ASSERT_EQ(applet->GetHwnd(&window), S_OK);
        // Zero would mean that the applet has no sheet window to name.
        EXPECT_NE(window, 0);
        EXPECT_EQ(applet->Command(0, nullptr, nullptr), S_OK);
        LONG ignored = 0;
        // A client cannot close the user's sheet through the applet: Quit is refused.
        EXPECT_EQ(applet->Quit(&ignored), E_NOTIMPL);
    }
    // The applet pointer was released at the end of the block above; releasing it after COM has
    // been shut down on this thread would be an error.
    CoUninitialize();

    const pid_t second = mv::testing::SpawnBuiltProgram(kProgram, {});
    ASSERT_GT(second, 0);
    // A start that opened its own sheet would stay running, so ending with 0 inside the time limit
    // shows the hand-over.
    EXPECT_EQ(mv::testing::WaitForExit(second, 30s), 0);
    EXPECT_EQ(kill(first, 0), 0) << "the first start keeps its sheet";
}

// With an engine installed the real program's font page lists the languages
// of the engine list, which the locator loaded into the program reads.
TEST_F(OptionsProgramTest, TheFontPageListsTheLanguagesOfTheInstalledEngines) {
    ASSERT_EQ(mv::testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}), 0);
    // A second engine entry written by hand. It names the registered engine's ProgID but gives the
    // pair English to Korean, which brings Korean into the list.
    const std::u16string korean =
        u"Software\\Merovance\\TenzoMulti\\TranslationEngines\\Zeta E to K Translation Engine 2.0";
    com::WriteRegistryString(HKEY_LOCAL_MACHINE, korean, u"SourceLanguage", u"English");
    com::WriteRegistryString(HKEY_LOCAL_MACHINE, korean, u"TranslationLanguage", u"Korean");
    com::WriteRegistryString(HKEY_LOCAL_MACHINE, korean, u"TranslationEngine", u"TenzoEngine.TranslationEngine.1");
    // The program reads its interface language from the shared preferences, which is why the
    // expected names are Japanese.
    client::MVCommonPrefsFile().WriteString("CurrentUILanguage", "Japanese");

    const std::string report = (mv::testing::ProcessTempDir() / "options_report.txt").string();
    setenv(kOptionsReportVariable, report.c_str(), 1);
    const pid_t program = mv::testing::SpawnBuiltProgram(kProgram, {});
    // The child took its copy of the environment when it was spawned. Removing the variable here
    // keeps programs started later from writing to the same report.
    unsetenv(kOptionsReportVariable);
    ASSERT_GT(program, 0);
    // Nothing in this test closes the sheet, so the program is killed on the way out.
    std::shared_ptr<void> reaper(nullptr, [program](void*) {
        kill(program, SIGKILL);
        mv::testing::WaitForExit(program, 5s);
    });
    const std::string expected = "languages\t英語\t日本語\t韓国語\n";
    std::string text;
    // Polls every 20 ms for up to 30 s. The newline marks a complete line, so a report caught half
    // written is read again; after a timeout the comparison below shows whatever text there was.
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
        // The overload with an error code does not throw while the report is still missing.
        std::error_code error;
        if (std::filesystem::exists(report, error)) text = mv::testing::ReadFile(report);
    }
    EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace mv::options
