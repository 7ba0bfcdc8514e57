// Panel buttons through the button utility and the help button through the
// recorded add-in folder.

#include <gtest/gtest.h>

#include "examples/applet/help_files.h"
#include "officeaddins/common/addin_help.h"
#include "officeaddins/common/panel_command.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/own_registry.h"
#include "officeaddins/common/tests/recording_dispatch.h"
#include "platform/com/apartment.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins {
namespace {

using testing::ProgIdRegistration;
using testing::RecordingDispatch;
using Calls = std::vector<std::string>;

class PanelCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        SetForegroundHook([this](std::int32_t window) { forward.push_back(window); });
    }
    void TearDown() override {
        SetForegroundHook(nullptr);
        registrations_.clear();
        CoUninitialize();
    }
    ComPtr<RecordingDispatch> Register(const std::u16string& progId) {
        auto object = MakeComObject<RecordingDispatch>();
        registrations_.push_back(std::make_unique<ProgIdRegistration>(progId, object));
        return object;
    }

    testing::OwnRegistry registry_;
    testing::AddinLogFolder folder_;
    std::vector<std::int32_t> forward;
    std::vector<std::unique_ptr<ProgIdRegistration>> registrations_;
};

TEST_F(PanelCommandTest, TheSeventhButtonAsksFor80AndTheComponentGetsTheText) {
    auto utility = Register(kButtonUtility);
    auto component = Register(u"Test.Panel");
    utility->Returns(u"GetBottunProgID", Variant(u"Test.Panel"));
    utility->Returns(u"GetBottunOption", Variant(LONG{3}));
    component->Returns(u"GetHwnd", Variant(LONG{77}));
    PanelCommand panel(IdentityOf(AddinHost::Word));
    EXPECT_TRUE(panel.RunPanelCommand(PanelCommandNumber(9), u"設定", u"apple"));
    EXPECT_EQ(utility->calls, (Calls{"GetBottunProgID(80, \"Word\")", "GetBottunOption(80, \"Word\")"}));
    EXPECT_EQ(component->calls, (Calls{"Command(3, \"apple\")", "GetHwnd()"}));
    EXPECT_EQ(forward, (std::vector<std::int32_t>{77}));
    EXPECT_EQ(folder_.Log(), "");
}

TEST_F(PanelCommandTest, NoComponentForTheButtonIsToldWithItsCaption) {
    auto utility = Register(kButtonUtility);
    utility->Returns(u"GetBottunProgID", Variant(u""));
    PanelCommand panel(IdentityOf(AddinHost::Excel));
    EXPECT_FALSE(panel.RunPanelCommand(20, u"読む", u"apple"));
    EXPECT_NE(folder_.Log().find("テンゾ英和！ルリズ翻訳\n読むコマンドを実行するコンポーネントはインストールされていません。\n"),
              std::string::npos)
        << folder_.Log();
    EXPECT_EQ(utility->calls, (Calls{"GetBottunProgID(20, \"Excel\")", "GetBottunOption(20, \"Excel\")"}));
}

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
    auto component = Register(u"Not.Installed");
    component->Fails(u"Command");
    {
        SCOPED_TRACE("component failing in Command");
        PanelCommand panel(IdentityOf(AddinHost::Word));
        EXPECT_FALSE(panel.RunPanelCommand(10, u"ルリズ！", u"apple"));
        EXPECT_EQ(component->Names(), (Calls{"Command"}));
    }
    EXPECT_TRUE(forward.empty());
    EXPECT_EQ(folder_.Log(), "");
}

TEST_F(PanelCommandTest, PreferencesShowTheUtilityForTheHostNeverAskingAProgID) {
    auto utility = Register(kButtonUtility);
    utility->Returns(u"GetHwnd", Variant(LONG{5}));
    PanelCommand panel(IdentityOf(AddinHost::PowerPoint2002));
    EXPECT_TRUE(panel.ShowPanelPreferences());
    EXPECT_EQ(utility->calls, (Calls{"Show()", "Command(0, \"PowerPoint\")", "GetHwnd()"}));
    EXPECT_EQ(forward, (std::vector<std::int32_t>{5}));

    utility->calls.clear();
    utility->Fails(u"Show");
    EXPECT_FALSE(panel.ShowPanelPreferences());
    EXPECT_EQ(utility->Names(), (Calls{"Show"}));
}

TEST_F(PanelCommandTest, WithoutAHookTheComponentRaisesItsOwnWindow) {
    SetForegroundHook(nullptr);
    auto utility = Register(kButtonUtility);
    auto component = Register(u"Test.Panel");
    utility->Returns(u"GetBottunProgID", Variant(u"Test.Panel"));
    utility->Returns(u"GetHwnd", Variant(LONG{5}));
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
        component->calls.clear();
        component->Returns(u"GetHwnd", Variant(c.window));
        PanelCommand panel(IdentityOf(AddinHost::Word));
        EXPECT_TRUE(panel.RunPanelCommand(10, u"ルリズ！", u"apple"));
        EXPECT_EQ(component->calls, c.expected);
    }
    // The utility's window came forward in its own Show.
    utility->calls.clear();
    PanelCommand panel(IdentityOf(AddinHost::Word));
    EXPECT_TRUE(panel.ShowPanelPreferences());
    EXPECT_EQ(utility->calls, (Calls{"Show()", "Command(0, \"Word\")", "GetHwnd()"}));
    EXPECT_TRUE(forward.empty());
}

class AddinHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        applet::SetHelpOpener([this](HWND, const std::string& path, UINT command) {
            opened.push_back(path + "#" + std::to_string(command));
            return true;
        });
    }
    void TearDown() override { applet::SetHelpOpener(nullptr); }
    void WriteFolder(DWORD type, const std::string& bytes) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFileInformationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        RegSetValueExA(key, kAddinFolderValue, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
    testing::OwnRegistry registry_;
    std::vector<std::string> opened;
};

TEST_F(AddinHelpTest, FolderValueKinds) {
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {"string", REG_SZ, std::string("/opt/addins\0", 12), "/opt/addins"},
        {"no terminator", REG_SZ, "/opt/addins", "/opt/addins"},
        {"several NULs", REG_SZ, std::string("/opt/a\0\0\0", 9), "/opt/a"},
        {"size 0", REG_SZ, "", ""},
        {"a number", REG_DWORD, std::string("\x01\0\0\0", 4), ""},
        {"expandable string", REG_EXPAND_SZ, std::string("/opt\0", 5), ""},
    };
    EXPECT_EQ(ReadAddinFolder(), "");  // no key at all
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFolder(c.type, c.bytes);
        EXPECT_EQ(ReadAddinFolder(), c.folder);
    }
}

TEST_F(AddinHelpTest, HelpOpensTheHostsFileOnlyWithAFolder) {
    OpenAddinHelp(IdentityOf(AddinHost::Word));
    EXPECT_TRUE(opened.empty());
    WriteFolder(REG_DWORD, std::string("\x01\0\0\0", 4));
    OpenAddinHelp(IdentityOf(AddinHost::Word));
    EXPECT_TRUE(opened.empty());
    WriteFolder(REG_SZ, std::string("/opt/addins\0", 12));
    OpenAddinHelp(IdentityOf(AddinHost::Word));
    OpenAddinHelp(IdentityOf(AddinHost::PowerPoint2000));
    EXPECT_EQ(opened, (std::vector<std::string>{"/opt/addins/PiloTXWordAddin.hlp#3", "/opt/addins/PiloTXPPTAddin.hlp#3"}));
}

}  // namespace
}  // namespace mv::officeaddins
