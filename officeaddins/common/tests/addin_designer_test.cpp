// The designer's connection, end and clicks over command bars in memory.

#include <gtest/gtest.h>

#include <algorithm>

#include "examples/applet/help_files.h"
#include "officeaddins/common/addin_designer.h"
#include "officeaddins/common/addin_settings.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/memory_command_bars.h"
#include "officeaddins/common/tests/own_registry.h"
#include "officeaddins/common/tests/recording_dispatch.h"
#include "platform/com/apartment.h"
#include "platform/win32/codepage.h"

namespace mv::officeaddins {
namespace {

using office::CommandBarControl;
using testing::BarsOnlyApplication;
using testing::MemoryCommandBars;

// The prog id that the built-in command addresses in these tests carry. Commands put on the bars
// by hand must use it to be recognised as the designer's own controls.
const std::u16string kProgId = u"PiloWord.PiloTXWordDesigner";
const std::u16string kOtherBar = u"private:resource/toolbar/standardbar";
const std::u16string kOldBar = u"private:resource/toolbar/custom_toolbar_old";

// Builds the full address a control carries, e.g.
// "service:PiloWord.PiloTXWordDesigner?V4_EJTrans". OnCommand gets just the part after the
// question mark, so the tests use this for bar contents and image keys but not for clicks.
std::u16string Command(const std::u16string& key) { return u"service:" + kProgId + u"?" + key; }

// A Word designer that notes the directions it is asked to translate instead of touching a
// document, so a click can be followed as far as OnTranslate without any text or selection.
class RecordingDesigner final : public AddinDesigner {
public:
    RecordingDesigner() : AddinDesigner(IdentityOf(AddinHost::Word), office::DocumentKind::Text) {}
    std::vector<int> translations;
    bool failTranslation = false;

protected:
    void OnTranslate(std::int16_t direction) override {
        // Recorded before the throw below, so a translation that fails still counts as one that
        // was reached.
        translations.push_back(direction);
        if (failTranslation) throw std::runtime_error("selection gone");
    }
    // Fixed text for the panel buttons. In the click test the utility names no component, so this
    // text is not sent anywhere there.
    std::u16string PanelText() override { return u"apple"; }
};

// The controls of a freshly set-up toolbar, in table order.
std::vector<CommandBarControl> TableControls() {
    // Built from the command table itself, so the expectations follow a change of the table. A
    // control is caption, command address and whether it begins a group; a fourth member, left out
    // here, holds the controls of a submenu.
    std::vector<CommandBarControl> controls;
    for (int row = 0; row < kControlCount; ++row)
        controls.push_back({std::u16string(CommandTable::ControlCaptions(row)),
                            Command(std::u16string(CommandTable::ControlKeys(row))),
                            CommandTable::ControlBeginGroups(row)});
    return controls;
}

// Member order matters: the log folder writes its paths into the registry when it is constructed,
// so the test's own registry has to be in force first, and the application keeps a reference to
// the bars.
class AddinDesignerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
    std::u16string StoredMode() {
        // The default "(none)" is no output mode, so a setting that was never written can be told
        // from both real values.
        return GetSetting(u"PiloTXComAddIn", u"WordSetting", u"OutputMode", u"(none)");
    }

    testing::OwnRegistry registry_;
    testing::AddinLogFolder folder_;
    MemoryCommandBars bars_;
    BarsOnlyApplication application_{bars_};
    RecordingDesigner designer_;
};

TEST_F(AddinDesignerTest, FirstConnectionMakesTheToolbarWithTheTwelveControls) {
    designer_.SetFaceFolder("/faces");
    designer_.OnConnection(application_);
    EXPECT_TRUE(bars_.IsShownDockedAtTop(std::u16string(kToolbarResource)));
    ASSERT_EQ(bars_.images.size(), 11u);  // every button, not the drop-down
    // The number in the face file is the table row: V4_EJTrans is row 1 and gets face01, the help
    // button is row 11 and gets face11. Row 0 is the drop-down and has no face.
    EXPECT_EQ(bars_.images[Command(u"V4_EJTrans")], "/faces/face01.png");
    EXPECT_EQ(bars_.images[Command(u"V4_TXAddinHelp")], "/faces/face11.png");
    ASSERT_EQ(bars_.bars.size(), 1u);
    const auto& [name, bar] = *bars_.bars.begin();
    EXPECT_EQ(name, kToolbarResource);
    EXPECT_EQ(bar.caption, u"テンゾ英和！ルリズ翻訳");
    EXPECT_EQ(bar.controls, TableControls());
    // The toolbar and its twelve controls are stored together by one call, not one per control.
    EXPECT_EQ(bars_.stores, 1);
    for (int row = 0; row < kControlCount; ++row) EXPECT_TRUE(designer_.HasControl(row)) << row;
    // With no stored setting the bilingual mode is chosen.
    EXPECT_EQ(designer_.toolbar().GetOutputComboText(), u"対訳");
    EXPECT_EQ(folder_.Log(), "");
}

// A normal end has to find the add-in's controls wherever the user copied them, and leave
// everything else on those bars as it was.
TEST_F(AddinDesignerTest, NormalEndRemovesEveryControlAndCopiesAndStoresTheMode) {
    bars_.bars[kOtherBar] = {u"Standard", {{u"Save", u".uno:Save", false}}};
    designer_.SetFaceFolder("/faces");
    designer_.OnConnection(application_);
    // Copies the user made on another bar and in a submenu.
    bars_.bars[kOtherBar].controls.push_back({u"my copy", Command(u"V4_PanelCommand20"), true});
    // The copy sits one level down, as a child of the Tools entry, so cleaning up has to descend
    // into submenus and not just scan the top level of a bar.
    bars_.bars[office::kMenuBar] = {u"", {{u"Tools", u".uno:ToolsMenu", false, {{u"x", Command(u"V4_EJTrans"), false}}}}};
    // The argument arrives percent-escaped and must be decoded before it can match an entry of the
    // drop-down. The choice is checked through the setting written at the end.
    designer_.OnCommand(u"V4_TXOutputMode=%E8%A8%B3%E3%81%AE%E3%81%BF");  // 訳のみ, as an office escapes it
    designer_.OnDisconnection(0);
    // Three bars existed before the end: the standard bar, the menu bar and the add-in's toolbar.
    // The toolbar goes as a whole, while the other two stay even though controls were taken from
    // them.
    ASSERT_EQ(bars_.bars.size(), 2u);
    EXPECT_EQ(bars_.bars[office::kMenuBar].controls, (std::vector<CommandBarControl>{{u"Tools", u".uno:ToolsMenu", false}}));
    EXPECT_EQ(bars_.bars[kOtherBar].controls, (std::vector<CommandBarControl>{{u"Save", u".uno:Save", false}}));
    EXPECT_EQ(StoredMode(), u"訳のみ");
    // One store came from connecting, the second from disconnecting. Without the second, the
    // removed controls would still be in the saved configuration.
    EXPECT_EQ(bars_.stores, 2);
    EXPECT_TRUE(bars_.images.empty());
    EXPECT_FALSE(designer_.IsConnected());
}

// If the office is killed, OnDisconnection never runs and the old controls are still there at the
// next start. Connecting must then reuse what it finds instead of adding a second set.
TEST_F(AddinDesignerTest, AfterAKilledOfficeControlsAreUpdatedWhereTheyAre) {
    // Both maps are keyed by the bar's resource name. The expected side holds controls alone, so
    // bar captions are not compared.
    struct Case {
        const char* name;
        std::map<std::u16string, testing::MemoryBar> before;
        std::map<std::u16string, std::vector<CommandBarControl>> after;
    };
    std::vector<CommandBarControl> all = TableControls();
    std::vector<CommandBarControl> movedRenamed = {{u"renamed", Command(u"V4_EJTrans"), false},
                                                   {u"Save", u".uno:Save", false}};
    std::vector<CommandBarControl> withoutFirstButton = all;
    // Index 0 is the drop-down, so index 1 is the first button, V4_EJTrans. It is the control that
    // the moved and renamed case places on the standard bar.
    withoutFirstButton.erase(withoutFirstButton.begin() + 1);
    // The caption is set back to the table's text, but the control keeps its bar and its place
    // before Save.
    std::vector<CommandBarControl> updatedMoved = {{u"英和翻訳", Command(u"V4_EJTrans"), false},
                                                   {u"Save", u".uno:Save", false}};
    // The rule behind the cases: one control of the current add-in found anywhere, even in a
    // submenu, means no toolbar is built and missing controls are not added back. If none is
    // found, the full toolbar is made. Controls with old keys are removed first and do not count
    // as present, so a configuration holding just those ends with a complete new toolbar.
    const std::vector<Case> cases = {
        {"left by a crash: no second toolbar",
         {{std::u16string(kToolbarResource), {u"テンゾ英和！ルリズ翻訳", all}}},
         {{std::u16string(kToolbarResource), all}}},
        {"one moved into another bar and renamed",
         {{std::u16string(kToolbarResource), {u"テンゾ英和！ルリズ翻訳", withoutFirstButton}},
          {kOtherBar, {u"Standard", movedRenamed}}},
         {{std::u16string(kToolbarResource), withoutFirstButton}, {kOtherBar, updatedMoved}}},
        {"our toolbar left empty is deleted",
         {{std::u16string(kToolbarResource), {u"テンゾ英和！ルリズ翻訳", {}}}, {kOtherBar, {u"Standard", movedRenamed}}},
         {{kOtherBar, updatedMoved}}},
        {"an old control in a submenu of the menu bar is removed",
         {{office::kMenuBar,
           {u"", {{u"Tools", u".uno:ToolsMenu", false, {{u"TQ", u"service:Old.Addin?TQTrans", false}, {u"Options", u".uno:Options", true}}}}}}},
         {{office::kMenuBar, {{u"Tools", u".uno:ToolsMenu", false, {{u"Options", u".uno:Options", true}}}}},
          {std::u16string(kToolbarResource), all}}},
        {"one of ours in a submenu counts as present",
         {{office::kMenuBar, {u"", {{u"Tools", u".uno:ToolsMenu", false, {{u"x", Command(u"V4_TXAddinHelp"), false}}}}}}},
         {{office::kMenuBar, {{u"Tools", u".uno:ToolsMenu", false, {{u"x", Command(u"V4_TXAddinHelp"), false}}}}}}},
        {"an old control is removed, one per bar and key",
         {{kOldBar, {u"old", {{u"TQ", u"service:Old.Addin?TQTrans", false}, {u"x", u".uno:Copy", false}}}},
          {kOtherBar, {u"Standard", {{u"TW", u"service:Old.Addin?TWTrans", false}}}}},
         {{kOldBar, {{u"x", u".uno:Copy", false}}}, {kOtherBar, {}}, {std::u16string(kToolbarResource), all}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces all bars at once so no case sees the bars of the one before. Images and the
        // store count carry over, which is why neither is checked here.
        bars_.bars = c.before;
        // A new designer has no memory of controls from an earlier connection and must find them
        // by searching the bars, as a restarted office would.
        RecordingDesigner designer;
        designer.OnConnection(application_);
        std::map<std::u16string, std::vector<CommandBarControl>> after;
        for (const auto& [name, bar] : bars_.bars) after[name] = bar.controls;
        EXPECT_EQ(after, c.after);
        // The log grows over the whole test, so this also shows that none of the earlier cases
        // reported an error.
        EXPECT_EQ(folder_.Log(), "");
    }
}

// The "nothing stored" case has to come first: each disconnection writes the mode, so from the
// second case on a value exists.
TEST_F(AddinDesignerTest, OutputModeSetting) {
    struct Case {
        const char* stored;  // null: nothing stored
        std::u16string combo;
    };
    // An unknown stored text such as "other" selects the second entry, while a missing setting
    // selects the first. The two must not be treated alike.
    const std::vector<Case> cases = {{nullptr, u"対訳"}, {"訳のみ", u"訳のみ"}, {"other", u"訳のみ"}, {"対訳", u"対訳"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing");
        if (c.stored) SaveSetting(u"PiloTXComAddIn", u"WordSetting", u"OutputMode", ToWide(c.stored, CP_UTF8));
        bars_.bars.clear();
        RecordingDesigner designer;
        designer.OnConnection(application_);
        EXPECT_EQ(designer.toolbar().GetOutputComboText(), c.combo);
        EXPECT_EQ(designer.toolbar().IsBilingualOutput(), c.combo == u"対訳");
        designer.OnDisconnection(0);
        // The mode is written back in its recognised form, so "other" becomes 訳のみ after one
        // session.
        EXPECT_EQ(StoredMode(), c.combo);
    }
    // Not an entry: the choice stays.
    RecordingDesigner designer;
    // The last case left 対訳 in the registry, so this designer starts on it and the rejected choice
    // can be seen to change nothing.
    designer.OnConnection(application_);
    designer.OnCommand(u"V4_TXOutputMode=bogus");
    EXPECT_EQ(designer.toolbar().GetOutputComboText(), u"対訳");
}

// Each refused change is reported and the connection carries on, so one locked configuration does
// not end the start of the office with an exception.
TEST_F(AddinDesignerTest, AReadOnlyConfigurationReportsAndLeavesNoControls) {
    bars_.readOnly = true;
    designer_.OnConnection(application_);
    const std::string log = folder_.Log();
    // The log has plain line feeds where the box text has carriage return and line feed. The last
    // line is the message thrown by the refusing bars.
    EXPECT_NE(log.find("'テンゾ英和！ for Word'.\nInitializeCommandBar\nError #:1000\nthe configuration is read-only"),
              std::string::npos)
        << log;
    std::size_t boxes = 0;
    // Counts boxes by their opening words. Searching on from one past the last hit makes the loop
    // advance and end.
    for (std::size_t at = log.find("An error occurred"); at != std::string::npos; at = log.find("An error occurred", at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 1u + 12u + 1u);  // the toolbar, each control, the store
    for (int row = 0; row < kControlCount; ++row) EXPECT_FALSE(designer_.HasControl(row));
    // A click whose control was never obtained is dropped before OnTranslate, so the recorded list
    // stays empty.
    designer_.OnCommand(u"V4_EJTrans");
    EXPECT_TRUE(designer_.translations.empty());
    designer_.OnDisconnection(0);  // goes on through its errors
    // The mode reaches the registry although every change to the bars was refused, so a failure
    // there must not cut the rest of the disconnection short.
    EXPECT_EQ(StoredMode(), u"対訳");
}

// Sends one click of each kind through OnCommand and then reads the traces: the recorded
// directions, the calls to the utility and the log.
TEST_F(AddinDesignerTest, ClicksReachTheirHandlers) {
    auto utility = MakeComObject<testing::RecordingDispatch>();
    // Registers the recording object under the utility's prog id, so creating the utility by name
    // yields this object.
    testing::ProgIdRegistration registration(kButtonUtility, utility);
    // An empty prog id stands for a button that no installed component serves, which leads to the
    // message checked in the log below.
    utility->Returns(u"GetBottunProgID", Variant(u""));
    std::vector<std::string> opened;
    applet::SetHelpOpener([&](HWND, const std::string& path, UINT) {
        opened.push_back(path);
        return true;
    });
    designer_.OnConnection(application_);
    designer_.OnCommand(u"V4_EJTrans");
    designer_.OnCommand(u"V4_JETrans");
    designer_.OnCommand(u"V4_PanelCommand70");
    designer_.OnCommand(u"V4_PanelCommandPref");
    designer_.OnCommand(u"V4_TXAddinHelp");  // no folder recorded: nothing
    // An old key and an empty key have no row in the table; both are ignored without a message.
    designer_.OnCommand(u"TQTrans");
    designer_.OnCommand(u"");
    designer_.failTranslation = true;
    designer_.OnCommand(u"V4_EJTrans");
    // The opener holds a reference to the local list, so it has to be taken out before the list
    // goes out of scope.
    applet::SetHelpOpener(nullptr);

    // English to Japanese is direction 0 and Japanese to English is 1. The last 0 is the attempt
    // that threw.
    EXPECT_EQ(designer_.translations, (std::vector<int>{0, 1, 0}));
    // The key says 70 but the utility is asked for 80. The first two calls belong to the panel
    // button, the other three to the preferences button, which asks for no prog id.
    EXPECT_EQ(utility->calls, (std::vector<std::string>{"GetBottunProgID(80, \"Word\")", "GetBottunOption(80, \"Word\")",
                                                        "Show()", "Command(0, \"Word\")", "GetHwnd()"}));
    EXPECT_TRUE(opened.empty());
    const std::string log = folder_.Log();
    // The text is the button's caption 設定 followed directly by the fixed sentence.
    EXPECT_NE(log.find("設定コマンドを実行するコンポーネントはインストールされていません。"), std::string::npos) << log;
    // The click handler passes no place name, which leaves an empty line in the report. An
    // exception that is not an office error gets number 440.
    EXPECT_NE(log.find("'テンゾ英和！ for Word'.\n\nError #:440\nselection gone"), std::string::npos) << log;
}

// Decoding is all or nothing where it matters: text that does not form valid escapes or valid
// UTF-8 comes back unchanged instead of being lost.
TEST(DecodeCommandArgument, Escapes) {
    EXPECT_EQ(DecodeCommandArgument(u"V4_EJTrans"), u"V4_EJTrans");
    // Three escaped bytes make one character here: E5 AF BE is 対 and E8 A8 B3 is 訳. The bytes have
    // to be joined before they are converted.
    EXPECT_EQ(DecodeCommandArgument(u"a=%E5%AF%BE%E8%A8%B3"), u"a=対訳");
    // A percent sign without two hex digits after it is ordinary text.
    EXPECT_EQ(DecodeCommandArgument(u"50%"), u"50%");
    EXPECT_EQ(DecodeCommandArgument(u"%zz"), u"%zz");
    EXPECT_EQ(DecodeCommandArgument(u"%FF"), u"%FF");  // not UTF-8: left as it came
}

TEST(KeyOfCommand, Forms) {
    EXPECT_EQ(KeyOfCommand(u"service:PiloWord.PiloTXWordDesigner?V4_EJTrans"), u"V4_EJTrans");
    // The key ends at the equals sign, so a drop-down's command is matched by its key whatever
    // entry it carries.
    EXPECT_EQ(KeyOfCommand(u"service:A.B?V4_TXOutputMode=対訳"), u"V4_TXOutputMode");
    // Commands of the office itself, and an address without a question mark, give an empty key and
    // so are never taken for one of the add-in's controls.
    EXPECT_EQ(KeyOfCommand(u".uno:Save"), u"");
    EXPECT_EQ(KeyOfCommand(u"service:A.B"), u"");
}

}  // namespace
}  // namespace mv::officeaddins
