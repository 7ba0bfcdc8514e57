// Panel buttons through the button utility and the help button through the
// recorded add-in folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "examples/applet/help_files.h"
#include "officeaddins/common/addin_help.h"
#include "officeaddins/common/addin_messages.h"
#include "officeaddins/common/panel_command.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/own_registry.h"
#include "officeaddins/common/tests/recording_dispatch.h"
#include "platform/com/apartment.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins {
namespace {

using testing::ProgIdRegistration;
using testing::RecordingDispatch;
using Calls = std::vector<std::string>;

// Replaces the utility and the components by recording objects registered under their prog ids,
// and notes window numbers instead of raising windows.
class PanelCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The hook holds this fixture, so TearDown has to take it out again before the fixture is
        // gone.
        SetForegroundHook([this](std::int32_t window) { forward.push_back(window); });
    }
    void TearDown() override {
        SetForegroundHook(nullptr);
        // The registrations hold COM objects, so they are dropped while COM is still initialised
        // on this thread.
        registrations_.clear();
        CoUninitialize();
    }
    ComPtr<RecordingDispatch> Register(const std::u16string& progId) {
        auto object = MakeComObject<RecordingDispatch>();
        // The registration keeps the object creatable until TearDown. The returned pointer lets a
        // test set answers and read calls on the very object that the code under test will create.
        registrations_.push_back(std::make_unique<ProgIdRegistration>(progId, object));
        return object;
    }

    testing::OwnRegistry registry_;
    testing::AddinLogFolder folder_;
    std::vector<std::int32_t> forward;
    std::vector<std::unique_ptr<ProgIdRegistration>> registrations_;
};

// Follows one command all the way: the utility gives prog id and option, the component gets the
// option with the text, and its window number reaches the hook.
TEST_F(PanelCommandTest, TheSeventhButtonAsksFor80AndTheComponentGetsTheText) {
    auto utility = Register(kButtonUtility);
    auto component = Register(u"Test.Panel");
    utility->Returns(u"GetBottunProgID", Variant(u"Test.Panel"));
    // The option is what the component is sent: the 3 returned here reappears as the first
    // argument of Command, while the button number 80 goes to the utility alone.
    utility->Returns(u"GetBottunOption", Variant(LONG{3}));
    component->Returns(u"GetHwnd", Variant(LONG{77}));
    PanelCommand panel(IdentityOf(AddinHost::Word));
    EXPECT_TRUE(panel.RunPanelCommand(PanelCommandNumber(9), u"設定", u"apple"));
    EXPECT_EQ(utility->calls, (Calls{"GetBottunProgID(80, \"Word\")", "GetBottunOption(80, \"Word\")"}));
    EXPECT_EQ(component->calls, (Calls{"Command(3, \"apple\")", "GetHwnd()"}));
    EXPECT_EQ(forward, (std::vector<std::int32_t>{77}));
    EXPECT_EQ(folder_.Log(), "");
}

// A missing component is the one failure on this path that the user is told about, because
// installing it would help.
TEST_F(PanelCommandTest, NoComponentForTheButtonIsToldWithItsCaption) {
    auto utility = Register(kButtonUtility);
    utility->Returns(u"GetBottunProgID", Variant(u""));
    PanelCommand panel(IdentityOf(AddinHost::Excel));
    EXPECT_FALSE(panel.RunPanelCommand(20, u"読む", u"apple"));
    // The log has the box title first, then the caption joined to the fixed sentence without a
    // space.
    EXPECT_NE(folder_.Log().find("テンゾ英和！ルリズ翻訳\n読むコマンドを実行するコンポーネントはインストールされていません。\n"),
              std::string::npos)
        << folder_.Log();
    // The option is asked for even though the prog id came back empty; the check for a component
    // comes after both questions.
    EXPECT_EQ(utility->calls, (Calls{"GetBottunProgID(20, \"Excel\")", "GetBottunOption(20, \"Excel\")"}));
}

// In these three cases the command returns false without a message or a window coming forward.
// Each step builds on the one before: first no utility, then a utility naming a component that
// cannot be created, then that component present but failing.
TEST_F(PanelCommandTest, SilentEnds) {
    {
        SCOPED_TRACE("no utility registered");
        PanelCommand panel(IdentityOf(AddinHost::Word));
        EXPECT_FALSE(panel.RunPanelCommand(10, u"ルリズ！", u"apple"));
        EXPECT_FALSE(panel.ShowPanelPreferences());
    }
    auto utility = Register(kButtonUtility);
    utility->Returns(u"GetBottunProgID", Variant(u"Not.Installed"));
    {
        SCOPED_TRACE("component not creatable");
        PanelCommand panel(IdentityOf(AddinHost::Word));
        EXPECT_FALSE(panel.RunPanelCommand(10, u"ルリズ！", u"apple"));
    }
    // Registering the same name makes the component creatable, so the third case gets one step
    // further than the second.
    auto component = Register(u"Not.Installed");
    component->Fails(u"Command");
    {
        SCOPED_TRACE("component failing in Command");
        PanelCommand panel(IdentityOf(AddinHost::Word));
        EXPECT_FALSE(panel.RunPanelCommand(10, u"ルリズ！", u"apple"));
        // After a failed Command the window is not asked for, as there is nothing to bring
        // forward.
        EXPECT_EQ(component->Names(), (Calls{"Command"}));
    }
    EXPECT_TRUE(forward.empty());
    EXPECT_EQ(folder_.Log(), "");
}

// The preferences belong to the utility itself, so no component is looked up.
TEST_F(PanelCommandTest, PreferencesShowTheUtilityForTheHostNeverAskingAProgID) {
    auto utility = Register(kButtonUtility);
    utility->Returns(u"GetHwnd", Variant(LONG{5}));
    PanelCommand panel(IdentityOf(AddinHost::PowerPoint2002));
    EXPECT_TRUE(panel.ShowPanelPreferences());
    // Show comes before Command, and Command gets option 0 with the host's name in place of a
    // text. The 2002 presentation add-in reports itself as plain "PowerPoint".
    EXPECT_EQ(utility->calls, (Calls{"Show()", "Command(0, \"PowerPoint\")", "GetHwnd()"}));
    EXPECT_EQ(forward, (std::vector<std::int32_t>{5}));

    utility->calls.clear();
    // If Show fails the sequence stops there, and the result is false.
    utility->Fails(u"Show");
    EXPECT_FALSE(panel.ShowPanelPreferences());
    EXPECT_EQ(utility->Names(), (Calls{"Show"}));
}

TEST_F(PanelCommandTest, WithoutAHookTheComponentRaisesItsOwnWindow) {
    // Undoes the hook from SetUp so the path used outside of tests is run.
    SetForegroundHook(nullptr);
    auto utility = Register(kButtonUtility);
    auto component = Register(u"Test.Panel");
    utility->Returns(u"GetBottunProgID", Variant(u"Test.Panel"));
    // The utility has a window too, which makes the last check meaningful: it could be raised a
    // second time but must not be.
    utility->Returns(u"GetHwnd", Variant(LONG{5}));
    // The component is asked to Show itself just when it reports a window other than 0. The
    // utility was given no option to return, so Command gets 0.
    struct Case {
        const char* name;
        LONG window;
        Calls expected;
    } cases[] = {
        {"a window: the component shows it", 77, {"Command(0, \"apple\")", "GetHwnd()", "Show()"}},
        {"no window: nothing to raise", 0, {"Command(0, \"apple\")", "GetHwnd()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one recording object, so its calls have to be cleared for the
        // comparison to cover a single run.
        component->calls.clear();
        component->Returns(u"GetHwnd", Variant(c.window));
        PanelCommand panel(IdentityOf(AddinHost::Word));
        // Success means that the component got the command; having no window to raise does not
        // turn it into a failure.
        EXPECT_TRUE(panel.RunPanelCommand(10, u"ルリズ！", u"apple"));
        EXPECT_EQ(component->calls, c.expected);
    }
    // The utility's window came forward in its own Show.
    utility->calls.clear();
    PanelCommand panel(IdentityOf(AddinHost::Word));
    EXPECT_TRUE(panel.ShowPanelPreferences());
    // There is one Show and not two, because the preferences path already showed the utility
    // before sending its command.
    EXPECT_EQ(utility->calls, (Calls{"Show()", "Command(0, \"Word\")", "GetHwnd()"}));
    EXPECT_TRUE(forward.empty());
}

// Records which help file would be opened and which messages would be shown, with the add-in
// folder read from the test's own registry.
class AddinHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        applet::SetHelpOpener([this](HWND, const std::string& path, UINT command) {
            // Joins path and help command into one string so a single comparison covers both, e.g.
            // a path followed by "#3".
            opened.push_back(path + "#" + std::to_string(command));
            // Read at the time of the call, so a test can make opening fail later by changing the
            // member.
            return opens;
        });
        SetAddinMessagePresenter([this](std::u16string_view, std::u16string_view text, MessageIcon) {
            shown.push_back(ToNarrow(std::u16string(text), CP_UTF8));
        });
    }
    void TearDown() override {
        // Both callbacks hold this fixture and would otherwise be called on a destroyed object by
        // a later test.
        applet::SetHelpOpener(nullptr);
        SetAddinMessagePresenter(nullptr);
    }
    void WriteFolder(DWORD type, const std::string& bytes) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFileInformationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        // Type and byte count come straight from the caller, so values with no terminator, with
        // several, or of a wrong type can be written.
        RegSetValueExA(key, kAddinFolderValue, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
    // The usual form of the value: a string with its one terminating NUL counted in.
    void WriteFolder(const std::filesystem::path& folder) { WriteFolder(REG_SZ, folder.string() + '\0'); }
    testing::OwnRegistry registry_;
    mv::testing::TempDir temp_;
    bool opens = true;
    std::vector<std::string> opened;
    std::vector<std::string> shown;
};

// A registry string need not end in a NUL, or may end in several, so the reader has to cope with
// both. Any type but a plain string counts as no folder, and that includes the expandable string.
TEST_F(AddinHelpTest, FolderValueKinds) {
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
        std::string folder;
    };
    // The lengths are given because a string made from a literal alone would stop at the first
    // NUL: "/opt/addins" has 11 characters and 12 bytes with its terminator.
    const std::vector<Case> cases = {
        {"string", REG_SZ, std::string("/opt/addins\0", 12), "/opt/addins"},
        {"no terminator", REG_SZ, "/opt/addins", "/opt/addins"},
        {"several NULs", REG_SZ, std::string("/opt/a\0\0\0", 9), "/opt/a"},
        {"size 0", REG_SZ, "", ""},
        {"a number", REG_DWORD, std::string("\x01\0\0\0", 4), ""},
        {"expandable string", REG_EXPAND_SZ, std::string("/opt\0", 5), ""},
    };
    // Has to run before the loop, since the first case creates the key.
    EXPECT_EQ(ReadAddinFolder(), "");  // no key at all
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFolder(c.type, c.bytes);
        EXPECT_EQ(ReadAddinFolder(), c.folder);
    }
}

// The named file wins; without it the add-in's page in the page folder (in
// any case); without either, or without a folder, the user is told.
TEST_F(AddinHelpTest, HelpOpensTheHostsFileOrItsPageAndSaysWhenThereIsNone) {
    const std::filesystem::path folder = temp_.path() / "addins";
    std::filesystem::create_directories(folder / "Help_J");
    const std::string notFound = applet::kHelpFileNotFound;
    struct Case {
        const char* name;
        std::vector<std::string> files;  // made in the folder
        bool recorded;
        std::vector<std::string> opened;
        std::vector<std::string> shown;
    };
    // The order of search shows in the third case, where both files exist and the .hlp file is
    // opened. In the fourth the page is found although its name is in lower case. Another add-in's
    // page is no substitute.
    const std::vector<Case> cases = {
        {"no folder recorded", {}, false, {}, {notFound}},
        {"nothing in the folder", {}, true, {}, {notFound}},
        {"the named file", {"PiloTXWordAddin.hlp", "Help_J/PiloTXWordAddin.htm"}, true,
         {(folder / "PiloTXWordAddin.hlp").string() + "#3"}, {}},
        {"the page", {"Help_J/pilotxwordaddin.htm"}, true, {(folder / "Help_J/pilotxwordaddin.htm").string() + "#3"}, {}},
        {"another add-in's page only", {"Help_J/PiloTXExcelAddin.htm"}, true, {}, {notFound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the case before would otherwise satisfy this one. The page folder is made again
        // at once, because the files below cannot be created without it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Help_J");
        for (const std::string& file : c.files) std::ofstream(folder / file) << "help";
        if (c.recorded) {
            WriteFolder(folder);
        } else {
            // The value may still hold the folder from an earlier case, so it is overwritten with
            // a number, which reads as no folder.
            WriteFolder(REG_DWORD, std::string("\x01\0\0\0", 4));
        }
        opened.clear();
        shown.clear();
        OpenAddinHelp(IdentityOf(AddinHost::Word));
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(shown, c.shown);
    }

    // A page that cannot be opened is told too.
    std::ofstream(folder / "Help_J/PiloTXWordAddin.htm") << "help";
    // The folder is still recorded from the last case and now holds this add-in's page, so the
    // search succeeds and just the opening fails. That has its own message, different from the one
    // for a missing file.
    opens = false;
    shown.clear();
    OpenAddinHelp(IdentityOf(AddinHost::Word));
    EXPECT_EQ(shown, std::vector<std::string>{applet::kHelpCannotOpen});
}

// The build's own folder holds a page for every add-in's help button.
TEST_F(AddinHelpTest, EveryAddinHasItsPageInTheBuild) {
    // Points the lookup at the build's output instead of a temporary folder, so this test fails if
    // an add-in is added without a help page.
    WriteFolder(std::filesystem::path(MV_BINARY_DIR) / "bin");
    for (AddinHost host : {AddinHost::Word, AddinHost::PowerPoint2000, AddinHost::PowerPoint2002, AddinHost::Excel,
                           AddinHost::Outlook2000, AddinHost::Outlook2002}) {
        opened.clear();
        shown.clear();
        OpenAddinHelp(IdentityOf(host));
        // Stops here if nothing was opened, since the next check reads the first entry. The
        // message names the help file that was looked for.
        ASSERT_EQ(opened.size(), 1u) << ToNarrow(std::u16string(IdentityOf(host).helpFile), CP_UTF8);
        // Cuts the two characters "#3" that the recording opener added, leaving the bare path.
        EXPECT_TRUE(std::filesystem::is_regular_file(opened[0].substr(0, opened[0].size() - 2))) << opened[0];
        EXPECT_TRUE(shown.empty());
    }
}

}  // namespace
}  // namespace mv::officeaddins
