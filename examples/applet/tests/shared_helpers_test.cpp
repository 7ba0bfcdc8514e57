// The small helpers: COM error texts, version texts, registry helpers, the
// user data folder and help files.

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "examples/applet/com_error_message.h"
#include "examples/applet/help_files.h"
#include "examples/applet/registry_helpers.h"
#include "examples/applet/tests/applet_test_support.h"
#include "examples/applet/user_data_folder.h"
#include "examples/applet/version_strings.h"
#include "platform/com/apartment.h"
#include "platform/com/com_object.h"
#include "platform/com/error_info.h"
#include "platform/win32/errors.h"
#include "testsupport/temp_dir.h"

namespace mv::applet {
namespace {

using testing::KeyExists;
using testing::RecordingReporter;
using testing::WriteString;

// ---- FormatComErrorMessage ---------------------------------------------------

constexpr IID kSupportedIid = MakeGuid("11111111-2222-3333-4444-555555555555");

// An object that sets error info for one interface.
class ErrorSource final : public ComObject<ISupportErrorInfo> {
public:
    // Both answers are success codes, so a caller that tests only with SUCCEEDED cannot tell them
    // apart.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == kSupportedIid ? S_OK : S_FALSE; }
};
// Stands for an object that does not offer ISupportErrorInfo; which other interface it has does
// not matter.
class NoErrorSupport final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT LockServer(BOOL) override { return E_NOTIMPL; }
};

// The full message has three lines: source and description from the error object, the text of the
// result, and the operation. A piece that does not apply is left out with its line, so S_OK
// without an error object gives only "Op::Call()".
TEST(FormatComErrorMessage, PiecesFromErrorInfoResultAndOperation) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ComPtr<ErrorSource> source = MakeComObject<ErrorSource>();
    ComPtr<NoErrorSupport> plain = MakeComObject<NoErrorSupport>();
    struct Case {
        const char* name;
        // Borrowed; `source` and `plain` above keep the objects alive while the table is in use.
        IUnknown* object;
        const IID* iid;
        bool errorSet;
        HRESULT result;
        std::string expected;
    };
    // The first two rows set an error object and still expect no "[Engine]" line, because nothing
    // there vouches for it. 0x80040205 is expected as #5, its distance from 0x80040200, while
    // 0x80AB0001 has no known text and appears in hex.
    const Case cases[] = {
        {"no object", nullptr, nullptr, true, E_NOINTERFACE, "No such interface supported\nOp::Call()\n"},
        {"object without support", plain.Get(), &kSupportedIid, true, REGDB_E_CLASSNOTREG,
         "Class not registered\nOp::Call()\n"},
        {"supported interface", source.Get(), &kSupportedIid, true, E_FAIL,
         "[Engine] 辞書が開けません\nUnspecified error\nOp::Call()\n"},
        // S_FALSE from InterfaceSupportsErrorInfo still takes the thread's error object.
        {"other interface", source.Get(), &IID_IUnknown, true, E_FAIL,
         "[Engine] 辞書が開けません\nUnspecified error\nOp::Call()\n"},
        {"support but no error object", source.Get(), &kSupportedIid, false, E_FAIL, "Unspecified error\nOp::Call()\n"},
        {"no system text", nullptr, nullptr, false, static_cast<HRESULT>(0x80AB0001u),
         "Unknown error 0x80AB0001\nOp::Call()\n"},
        {"dispatch error code", nullptr, nullptr, false, static_cast<HRESULT>(0x80040205u),
         "IDispatch error #5\nOp::Call()\n"},
        {"win32 code as HRESULT", nullptr, nullptr, false, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         "The system cannot find the file specified.\nOp::Call()\n"},
        {"success code", nullptr, nullptr, false, S_OK, "Op::Call()\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The error object belongs to the thread, and a row that never fetches it leaves it
        // behind. Without this, "support but no error object" could pick up one from an earlier
        // row.
        SetErrorInfo(0, nullptr);
        // Names kSupportedIid in each row, even where the formatter is asked about another
        // interface.
        if (c.errorSet) ReportError(c.result, kSupportedIid, u"Engine", u"辞書が開けません");
        // The old text shows that the message is replaced, not appended to.
        std::string message = "old";
        FormatComErrorMessage(c.object, c.iid, c.result, "Op::Call()", message);
        EXPECT_EQ(message, c.expected);
    }
    SetErrorInfo(0, nullptr);
    CoUninitialize();
}

// ---- ReadVersionStrings ------------------------------------------------------

TEST(ReadVersionStrings, TheProgramsBlockOrDashes) {
    // Both strings are used again in the loop, where they first still hold the program's own
    // values; the dashes therefore prove that a failed read overwrites them.
    std::string version;
    std::string description;
    // The two expected texts must match the version block built into this test program.
    ReadVersionStrings(ProgramFilePath(), version, description);
    EXPECT_EQ(version, "9, 8, 7, 6");
    EXPECT_EQ(description, "アプレット試験");
    for (const char* path : {"/bin/sh", "/no/such/program"}) {
        ReadVersionStrings(path, version, description);
        EXPECT_EQ(version, "--") << path;
        EXPECT_EQ(description, "--") << path;
    }
}

// ---- registry helpers ----------------------------------------------------------

TEST(RegistryHelpers, DeleteTreeRemovesEveryLevelAndReadLeavesOutValueOnFailure) {
    const std::string top = "Software\\Merovance\\TreeTest";
    // The leaves lie one to four levels below the top, and A and B have two children each, so the
    // walk has to go on to the next sibling as well as down.
    for (const char* leaf : {"\\A\\B\\C", "\\A\\D", "\\E", "\\A\\B\\F\\G"}) {
        WriteString(HKEY_CURRENT_USER, top + leaf, "V", "x");
    }
    // Shares the parent key with the tree but lies outside it, so it must survive.
    WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\Neighbour", "V", "kept");
    EXPECT_EQ(DeleteRegistryKeyTree(HKEY_CURRENT_USER, top), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, top));
    // The second call fails at opening the key, and that error comes back as it is.
    EXPECT_EQ(DeleteRegistryKeyTree(HKEY_CURRENT_USER, top), static_cast<LONG>(ERROR_FILE_NOT_FOUND));

    std::string value = "unchanged";
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Merovance\\Neighbour", "V", value));
    EXPECT_EQ(value, "kept");
    // Set once for the three failing reads that follow: a missing value, a missing key and a value
    // that is not a string. None of them may touch it.
    value = "unchanged";
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Merovance\\Neighbour", "Missing", value));
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Merovance\\Nowhere", "V", value));
    testing::WriteDword(HKEY_CURRENT_USER, "Software\\Merovance\\Neighbour", "Number", 5);
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Merovance\\Neighbour", "Number", value));
    EXPECT_EQ(value, "unchanged");
}

// ---- GetUserDataFolder ------------------------------------------------------------

class UserDataFolderTest : public ::testing::Test {
protected:
    // Points HOME at a temporary folder with its own user-dirs.dirs, so the documents folder never
    // is that of the user who runs the tests. XDG_CONFIG_HOME has to go because it would take
    // precedence over ~/.config.
    void SetUp() override {
        home_ = dir_.path() / "home";
        std::filesystem::create_directories(home_ / ".config");
        // "Dokumente" is not the usual default name, so finding it proves that this file was read.
        mv::testing::WriteFile(home_ / ".config" / "user-dirs.dirs",
                               "# written by a test\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    // Not part of SetUp, because one test needs the value to be absent.
    void SetProductFolder() {
        WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Merovance\\TenzoIP");
    }

    mv::testing::TempDir dir_;
    std::filesystem::path home_;
};

TEST_F(UserDataFolderTest, TheBaseIsTheRootOrElseTheDocumentsFolder) {
    SetProductFolder();
    const std::string documents = (home_ / "Dokumente").string() + "/";
    const std::string root = (dir_.path() / "root").string();
    std::filesystem::create_directories(root);
    struct Case {
        const char* name;
        bool writeRoot;
        std::string rootValue;
        std::string expected;
    };
    // An empty root counts as none. A root with or without its final "/" gives the same path, with
    // one separator before "Merovance". No folder can be made under /proc, so that row falls back
    // to the documents folder.
    const Case cases[] = {
        {"no root", false, "", documents + "Merovance/TenzoIP/PiloExampleBrowser"},
        {"empty root", true, "", documents + "Merovance/TenzoIP/PiloExampleBrowser"},
        {"root without separator", true, root, root + "/Merovance/TenzoIP/PiloExampleBrowser"},
        {"root with separator", true, root + "/", root + "/Merovance/TenzoIP/PiloExampleBrowser"},
        {"root that cannot be made", true, "/proc/no-such-root", documents + "Merovance/TenzoIP/PiloExampleBrowser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the root left by the row before. The product folder value is under
        // HKEY_LOCAL_MACHINE and stays for all rows.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP");
        if (c.writeRoot) WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", c.rootValue);
        std::string folder;
        ASSERT_TRUE(GetUserDataFolder("PiloExampleBrowser", folder));
        EXPECT_EQ(folder, c.expected);
        // Made piece by piece; the registry value's backslash separates folders.
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    }
    // Nothing was made relative to the working folder.
    EXPECT_FALSE(std::filesystem::exists("Merovance"));
}

TEST_F(UserDataFolderTest, WithoutTheProductFolderValueThereIsNoFolder) {
    // The root is usable, so the missing product folder value is the only reason to fail.
    WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", dir_.path().string());
    std::string folder = "unchanged";
    EXPECT_FALSE(GetUserDataFolder("PiloExampleBrowser", folder));
    EXPECT_EQ(folder, "unchanged");
}

// ---- help files ----------------------------------------------------------------------

class HelpFileTest : public ::testing::Test {
protected:
    // Replaces the real opener with one that records its calls. It reads openSucceeds at each
    // call, so a test can still change the answer after SetUp.
    void SetUp() override {
        SetHelpOpener([this](HWND, const std::string& path, UINT command) {
            opened.push_back(path);
            commands.push_back(command);
            return openSucceeds;
        });
    }
    // The opener captured `this`, so it must be gone before the fixture is destroyed.
    void TearDown() override { SetHelpOpener(nullptr); }

    mv::testing::TempDir dir_;
    std::vector<std::string> opened;
    std::vector<UINT> commands;
    bool openSucceeds = true;
};

TEST_F(HelpFileTest, TheHelpFolderWithOrWithoutSeparatorFindsTheSameFile) {
    mv::testing::WriteFile(dir_ / "PiloExampleBrowser.hlp", "help");
    const std::string expected = (dir_ / "PiloExampleBrowser.hlp").string();
    for (const std::string& folder : {dir_.path().string(), dir_.path().string() + "/"}) {
        // Each pass overwrites the value; the spelling with the separator is the one left for
        // OpenHelpFile below.
        WriteString(HKEY_LOCAL_MACHINE, kProductKey, "HelpFiles", folder);
        std::string path;
        ASSERT_TRUE(FindHelpFile("PiloExampleBrowser.hlp", nullptr, path)) << folder;
        EXPECT_EQ(path, expected);
    }
    RecordingReporter reporter;
    EXPECT_TRUE(OpenHelpFile(nullptr, "PiloExampleBrowser.hlp", true, nullptr, HELP_FINDER));
    // One entry only: the FindHelpFile calls in the loop look for the file without opening it.
    EXPECT_EQ(opened, std::vector<std::string>{expected});
    EXPECT_EQ(commands, std::vector<UINT>{HELP_FINDER});
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(HelpFileTest, AFileOnlyBesideTheProgramIsFound) {
    // Names a folder that does not hold the file, so the search has to go on to the program's
    // folder.
    WriteString(HKEY_LOCAL_MACHINE, kProductKey, "HelpFiles", dir_.path().string());
    const std::string program = ProgramFilePath();
    // The file goes into the program's real folder, so the process id keeps runs at the same time
    // from sharing a name.
    const std::string name = "applet-test-" + std::to_string(getpid()) + ".hlp";
    // The + 1 keeps the final "/": "/a/b/prog" gives "/a/b/".
    const std::string beside = program.substr(0, program.find_last_of('/') + 1) + name;
    mv::testing::WriteFile(beside, "help");
    std::string path;
    const bool found = FindHelpFile(name, nullptr, path);
    // Removed before the result is judged: the file lies outside the TempDir, which would not
    // clean it up.
    std::filesystem::remove(beside);
    EXPECT_TRUE(found);
    EXPECT_EQ(path, beside);
}

// A program whose help file is not there has its page: the file's name in
// any case, ending in ".htm" instead.
TEST_F(HelpFileTest, TheHelpPageStandsInForAMissingFile) {
    mv::testing::WriteFile(dir_ / "PiloExampleBrowser.htm", "<html></html>");
    mv::testing::WriteFile(dir_ / "toolbar.htm", "<html></html>");
    const std::string folder = dir_.path().string() + "/";
    struct Case {
        const char* asked;
        const char* page;
    } cases[] = {
        {"PILOEXAMPLEBROWSER.HLP", "PiloExampleBrowser.htm"},
        {"toolbar.hlp", "toolbar.htm"},
        {"PiloExampleBrowser", "PiloExampleBrowser.htm"},
        {"PiloTouch.hlp", nullptr},
    };
    // A null page means that none may be found. Otherwise the path must carry the spelling on
    // disk, so "PILOEXAMPLEBROWSER.HLP" gives "PiloExampleBrowser.htm"; a name without an
    // extension works as well.
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(FindHelpPage(folder, c.asked, path), c.page != nullptr) << c.asked;
        if (c.page) {
            EXPECT_EQ(path, (dir_ / c.page).string()) << c.asked;
        }
    }
    std::string path;
    // A folder that does not exist is an ordinary "not found".
    EXPECT_FALSE(FindHelpPage(folder + "absent/", "toolbar.hlp", path));
}

TEST_F(HelpFileTest, ReportsOnlyTheMissingFileOrTheFailedOpen) {
    // Becomes the caption of the missing-file message.
    WriteString(HKEY_LOCAL_MACHINE, kProductKey, "ProductName", "テンゾ英和");
    {
        // The block ends this reporter before the next one is made; its destructor would otherwise
        // uninstall the newer one.
        RecordingReporter reporter;
        EXPECT_FALSE(OpenHelpFile(nullptr, "missing.hlp", true, nullptr, HELP_FINDER));
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_EQ(reporter.messages[0].text, "ヘルプファイルが見つかりません。");
        EXPECT_EQ(reporter.messages[0].caption, "テンゾ英和");
        EXPECT_EQ(reporter.messages[0].style, MB_ICONWARNING);
        EXPECT_TRUE(opened.empty());
    }
    {
        RecordingReporter reporter;
        // The same missing file, but with the third argument false the failure is only returned,
        // not shown.
        EXPECT_FALSE(OpenHelpFile(nullptr, "missing.hlp", false, nullptr, HELP_FINDER));
        EXPECT_TRUE(reporter.messages.empty());
    }
    // Takes ProductName away, so the caption checked at the end has to be the fallback "エラー".
    // HelpFiles is under the same key and is written after this.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP");
    mv::testing::WriteFile(dir_ / "toolbar.hlp", "help");
    WriteString(HKEY_LOCAL_MACHINE, kProductKey, "HelpFiles", dir_.path().string());
    // The file is found this time and only the opener fails, which has a message of its own.
    openSucceeds = false;
    RecordingReporter reporter;
    EXPECT_FALSE(OpenHelpFile(nullptr, "toolbar.hlp", true, nullptr, HELP_FORCEFILE));
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text, "ヘルプが開けません。");
    EXPECT_EQ(reporter.messages[0].caption, "エラー");
}

}  // namespace
}  // namespace mv::applet
