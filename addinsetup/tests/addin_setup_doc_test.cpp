// The add-in manager's document on a registry of its own with made-up hosts.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "examples/applet/applet_reporter.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using mv::applet::testing::RecordingReporter;
namespace fs = std::filesystem;

// Fixture for the document itself. Places() points the host search at folders below temp_, which
// stay absent until a test fills them with FakeOffice or FakeThunderbird. The tests prepare
// registry and folders first and then construct the document, which reads them at that moment.
class AddinSetupDocTest : public ::testing::Test {
protected:
    CPiloAddinSetupDoc::Setup Places() {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        setup.places.officeRoots = {(temp_ / "lo").string()};
        setup.places.thunderbirdRoots = {(temp_ / "tb").string()};
        return setup;
    }

    mv::testing::TempDir temp_;
    RecordingReporter reporter_;
};

TEST_F(AddinSetupDocTest, ConstructionReadsTheInstallationDataAndFindsTheHosts) {
    // Set before construction, when the document works out its local folder: XDG_DATA_HOME, then
    // the "TenzoIP" value written below, then PiloAddinSetup with a trailing slash.
    setenv("XDG_DATA_HOME", (temp_ / "data").c_str(), 1);
    fs::create_directories(temp_ / "data");
    WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Merovance/TenzoIP");
    FakeOffice(temp_ / "lo", "7.4.7.2");
    FakeThunderbird(temp_ / "tb", "128.5.0esr");
    WriteInstallationData("/opt/tenzo/addins");

    CPiloAddinSetupDoc doc(Places());
    EXPECT_EQ(doc.initialised(), 1);
    EXPECT_EQ(doc.interactive(), 1);
    // Versions are given as Office years: LibreOffice 7.4 and Thunderbird 128 both count as 2003.
    // An application without a host gives 0.
    EXPECT_EQ(doc.NewestVersion(Application::kWord), 2003);
    EXPECT_EQ(doc.NewestVersion(Application::kOutlook), 2003);
    EXPECT_EQ(doc.NewestVersion(Application::kAccess), 0);
    EXPECT_EQ(doc.TaroVersion(), 0);
    EXPECT_EQ(doc.hosts().size(), 4u);
    EXPECT_EQ(doc.detection().GetApplicationStatus(Application::kPowerPoint), kHostInstalled);
    EXPECT_EQ(doc.AddinFolderPath("libPiloWord.so"), "/opt/tenzo/addins/libPiloWord.so");
    EXPECT_EQ(doc.installation().File("Outlook2003"), "libPiloOutlook2000.so");
    EXPECT_EQ(doc.installation().Value("Outlook2003AddinProgID"), "PiloTXOL2000AddIn.OutlookAddInDesigner");
    // An entry that isn't recorded gives an empty text rather than an error.
    EXPECT_EQ(doc.installation().File("Outlook2002"), "");
    EXPECT_EQ(doc.localFolder(), (temp_ / "data/Merovance/TenzoIP/PiloAddinSetup/").string());
    // The folder already ends in a slash, so the name is simply appended.
    EXPECT_EQ(doc.LocalFolderPath("x"), doc.localFolder() + "x");
    EXPECT_EQ(doc.waitTime(), 5u);
    EXPECT_EQ(doc.officeCall(), 1);
    EXPECT_EQ(doc.GetBrowserType(), 1);
}

// The office exists on disk, yet nothing is detected: without the installation data the document
// reports no host at all. The local folder is empty because its registry value wasn't written
// either.
TEST_F(AddinSetupDocTest, MissingInstallationDataInstallsNothing) {
    FakeOffice(temp_ / "lo", "7.4.7.2");
    CPiloAddinSetupDoc doc(Places());
    EXPECT_EQ(doc.addinFolder(), "");
    EXPECT_EQ(doc.installation().File("Word2003"), "");
    EXPECT_EQ(doc.detection().GetOfficeSummary(), 0u);
    EXPECT_EQ(doc.NewestVersion(Application::kWord), 0);
    EXPECT_EQ(doc.localFolder(), "");
}

TEST_F(AddinSetupDocTest, OfficeInformationAndBrowserTypeTakeTheirDefaults) {
    // A known BrowserType decides both type and kind: NC6M gives kind 4 even though the profile
    // says 1. Otherwise the type is 1 and the kind comes from the profile, or is 4 if that is
    // absent too. The match is case-sensitive, so "nc4" counts as unknown.
    struct Case {
        const char* name;
        int waitTime;  // -1: absent
        int officeCall;
        const char* browser;  // null: absent
        int selected;         // -1: absent
        DWORD expectedWait;
        int expectedCall;
        int type;
        int kind;
    } cases[] = {
        {"nothing stored", -1, -1, nullptr, -1, 5, 1, 1, 4},
        {"values stored", 9, 0, "NC6M", 1, 9, 0, 2, 4},
        {"any nonzero call", -1, 7, "NC4", -1, 5, 1, 2, 1},
        {"lower-case type", -1, -1, "nc4", -1, 5, 1, 1, 4},
        {"unknown type, profile kind", -1, -1, "Chromium", 2, 5, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees go before each case, so that a value marked absent isn't left over from the
        // case before.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kOfficeInformationKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance");
        if (c.waitTime >= 0) WriteDword(HKEY_LOCAL_MACHINE, kOfficeInformationKey, "WaitTime", c.waitTime);
        if (c.officeCall >= 0) WriteDword(HKEY_LOCAL_MACHINE, kOfficeInformationKey, "OfficeCall", c.officeCall);
        if (c.browser) WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\PiloWebProxy\\V4", "BrowserType", c.browser);
        if (c.selected >= 0) WriteProfileInt(kApplicationStatusSection, "SelectedNetscape", c.selected);
        CPiloAddinSetupDoc doc(Places());
        EXPECT_EQ(doc.waitTime(), c.expectedWait);
        EXPECT_EQ(doc.officeCall(), c.expectedCall);
        EXPECT_EQ(doc.GetBrowserType(), c.type);
        EXPECT_EQ(doc.GetNetscapeKind(), c.kind);
    }
}

// NC6 is read as kind 2. The type is written at once, while the kind stays in memory and reaches
// the profile when the document is destroyed; the inner scope is there to bring that about.
TEST_F(AddinSetupDocTest, BrowserSwitchStoresTheTypeAndTheKindAtRelease) {
    WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\PiloWebProxy\\V4", "BrowserType", "NC6");
    {
        CPiloAddinSetupDoc doc(Places());
        EXPECT_EQ(doc.SetBrowserType(1), 1);
        std::string stored;
        EXPECT_TRUE(ReadBoundedString(HKEY_CURRENT_USER, "Software\\Merovance\\PiloWebProxy\\V4", "BrowserType", 16, stored));
        EXPECT_EQ(stored, "IE");
        // The stored text is now "IE" and no longer tells the kind, so the document has to
        // remember it. From that memory the switch back to type 2 can write "NC6" again.
        EXPECT_EQ(doc.GetNetscapeKind(), 2);
        EXPECT_EQ(doc.SetBrowserType(2), 1);
        EXPECT_TRUE(ReadBoundedString(HKEY_CURRENT_USER, "Software\\Merovance\\PiloWebProxy\\V4", "BrowserType", 16, stored));
        EXPECT_EQ(stored, "NC6");
    }
    EXPECT_EQ(GetProfileInt(kApplicationStatusSection, "SelectedNetscape", 0), 2);
}

// Mode 1 adds quotes and mode 0 strips them. Stripping a text that isn't quoted at both ends gives
// an empty result, not the text unchanged. A lone quote must not count as both opening and
// closing.
TEST_F(AddinSetupDocTest, QuotePathStripsOnlyAQuotedText) {
    struct Case {
        std::string in;
        int mode;
        std::string out;
    } cases[] = {
        {"a b", 1, "\"a b\""},
        {"\"a b\"", 0, "a b"},
        {"\"\"", 0, ""},
        {"\"", 0, ""},
        {"\"abc", 0, ""},
        {"abc\"", 0, ""},
        {"abc", 0, ""},
    };
    // Copied on purpose: QuotePath changes its argument in place.
    for (Case c : cases) {
        SCOPED_TRACE(c.in);
        CPiloAddinSetupDoc::QuotePath(c.in, c.mode);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST_F(AddinSetupDocTest, MessagesAreTitledAndTaskModal) {
    CPiloAddinSetupDoc doc(Places());
    doc.ShowMessage(20018, mv::applet::MB_ICONWARNING);
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, "Chromiumが動作している場合は終了させてください。");
    EXPECT_EQ(reporter_.messages[0].caption, "ルリズ翻訳の設定");
    // 0x2000 is the Windows MB_TASKMODAL flag, which the document adds to the style it was given.
    EXPECT_EQ(reporter_.messages[0].style, mv::applet::MB_ICONWARNING | 0x2000u);
    doc.ShowSystemError(2, 20004, 0);
    EXPECT_EQ(reporter_.messages[1].text.rfind("動作中のウィンドウを検索できません。\n", 0), 0u);
    // The text from the string table comes first, and the status follows on a line of its own as
    // eight hexadecimal digits.
    EXPECT_NE(reporter_.messages[1].text.find("\nstatus = 00000002"), std::string::npos);
}

TEST_F(AddinSetupDocTest, ProfileValuesOfTheDocument) {
    CPiloAddinSetupDoc doc(Places());
    EXPECT_EQ(doc.IsMarkedInstalled("Word2003"), 0);
    EXPECT_EQ(doc.MarkInstalled("Word2003", 1), 1);
    EXPECT_EQ(doc.IsMarkedInstalled("Word2003"), 1);
    EXPECT_EQ(doc.GetFirstIEContextMenuStatus(), 0);
    doc.SetFirstIEContextMenuStatus();
    EXPECT_EQ(doc.GetFirstIEContextMenuStatus(), 1);
    doc.SetTabStatus(3);
    EXPECT_EQ(doc.GetTabStatus(), 3);
    WriteString(HKEY_CURRENT_USER, "Software\\Parent\\Child", "v", "x");
    EXPECT_EQ(doc.DeleteUserKey("Software\\Parent", "Child"), 1);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Parent\\Child"));
    // A missing parent key is reported as 0, not taken as already deleted.
    EXPECT_EQ(doc.DeleteUserKey("Software\\Missing", "Child"), 0);
    EXPECT_EQ(doc.RegisterServer((temp_ / "missing.so").string()), 0);
    // Unlike the missing file above, this library does load, and the call fails only at looking up
    // its registration function.
    EXPECT_EQ(doc.RegisterServer("libm.so.6"), 0);  // no entry
}

TEST_F(AddinSetupDocTest, StartProgramBuildsThePartsCommandLines) {
    const std::string options = "-o x";
    const std::string file = "/tmp/a b.txt";
    // Options and file are pointers because null means left out. In the arguments the options are
    // split at the space into "-o" and "x", whereas the file stays whole despite its own space; in
    // the command line quotes do that work.
    struct Case {
        const std::string* options;
        const std::string* file;
        std::string line;
        std::vector<std::string> arguments;
    } cases[] = {
        {&options, &file, "\"/bin/p\" -o x \"/tmp/a b.txt\"", {"/bin/p", "-o", "x", "/tmp/a b.txt"}},
        {&options, nullptr, "\"/bin/p\" -o x", {"/bin/p", "-o", "x"}},
        {nullptr, &file, "\"/bin/p\" \"/tmp/a b.txt\"", {"/bin/p", "/tmp/a b.txt"}},
        {nullptr, nullptr, "\"/bin/p\"", {"/bin/p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramCommand command = BuildProgramCommand("/bin/p", c.options, c.file);
        EXPECT_EQ(command.commandLine, c.line);
        EXPECT_EQ(command.arguments, c.arguments);
    }

    // A real start: the program gets the file as its one argument.
    const auto program = temp_ / "prog dir" / "write";
    // Program folder and output file both have a space in their names. If either were split, the
    // script would not run or would count more than one argument.
    const auto output = temp_ / "out put.txt";
    mv::testing::WriteFile(program, "#!/bin/sh\necho \"$#:$1\" > \"$1\"\n");
    // The file was written as plain text and needs the execute permission to be started.
    fs::permissions(program, fs::perms::owner_all);
    CPiloAddinSetupDoc doc(Places());
    const std::string target = output.string();
    EXPECT_EQ(doc.StartProgram(program.string(), nullptr, &target), 1);
    // StartProgram doesn't wait for the program to finish, so the test polls for up to two
    // seconds, 200 times 10 ms.
    for (int i = 0; i < 200 && !fs::exists(output); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the file when it sets up the redirection, before echo has written to it.
    // The pause gives the text time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(mv::testing::ReadFile(output), "1:" + target + "\n");
    EXPECT_EQ(doc.StartProgram((temp_ / "missing").string(), nullptr, nullptr), 0);
}

// A read-only machine hive refuses writes although its keys open for writing.
TEST_F(AddinSetupDocTest, CheckRegistryWritableTestsTheMachineHive) {
    CPiloAddinSetupDoc doc(Places());
    EXPECT_EQ(doc.CheckRegistryWritable(20009), 1);
    EXPECT_TRUE(reporter_.messages.empty());
    // Empties the buffer before the fork, so that pending output isn't carried into the child as a
    // second copy.
    std::cout.flush();
    // The read-only state is produced in a child process, so that its mounts and its newly opened
    // registry don't affect the tests that follow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto machine = fs::path(getenv("MEROVANCE_REGISTRY")) / "machine.db";
        mv::registry::UseFolder(getenv("MEROVANCE_REGISTRY"));
        bool readOnly = false;
        // Root ignores permission bits, so it needs a read-only mount. The child takes its own
        // mount namespace and makes it private, so that nothing spreads to the system. The file is
        // then bound onto itself and remounted, because a plain bind ignores the read-only flag.
        if (geteuid() == 0) {
            readOnly = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       mount(machine.c_str(), machine.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                       mount(nullptr, machine.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        } else {
            readOnly = chmod(machine.c_str(), 0444) == 0;
        }
        // 77 tells the parent that the setup was impossible here, as distinct from a failed check,
        // which exits with 1.
        if (!readOnly) _exit(77);
        // Selected again now that the file is read-only, so that the document below works on the
        // hive in that state.
        mv::registry::UseFolder(getenv("MEROVANCE_REGISTRY"));
        RecordingReporter reporter;
        CPiloAddinSetupDoc silent(Places());
        const int quiet = silent.CheckRegistryWritable(0);
        const int loud = silent.CheckRegistryWritable(20009);
        // Exactly one message for two calls: message id 0 fails silently, 20009 fails with its
        // box.
        const bool boxes = reporter.messages.size() == 1 &&
                           reporter.messages[0].text.find("レジストリへの書き込みができません。") != std::string::npos &&
                           reporter.messages[0].caption == "テンゾ英和！ルリズ翻訳";
        // _exit skips destructors and the test framework's own shutdown. The child holds copies of
        // the fixture's objects, and a normal exit could clean up folders the parent still uses.
        _exit(quiet == 0 && loud == 0 && boxes ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot make the hive read-only here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's chmod changed the file itself, not just the child's view of it, so write access
    // is given back for later tests. The skip above returns before this line, but then no chmod
    // has succeeded.
    chmod((fs::path(getenv("MEROVANCE_REGISTRY")) / "machine.db").c_str(), 0644);
}

}  // namespace
}  // namespace mv::addinsetup
