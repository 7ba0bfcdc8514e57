// The command table as the toolbar needs it, and the output-mode texts.

#include <gtest/gtest.h>

#include "officeaddins/common/command_table.h"
#include "officeaddins/common/panel_command.h"

namespace mv::officeaddins {
namespace {

// Row numbers are shared by the toolbar, the face files and the panel commands, so inserting or
// moving a row shifts all of them. Row 0 is the drop-down and the other eleven are buttons.
TEST(AddinCommandTable, RowsInToolbarOrder) {
    ASSERT_EQ(CommandTable::ControlCount(), 12);
    EXPECT_EQ(CommandTable::ControlKeys(0), u"V4_TXOutputMode");
    EXPECT_EQ(CommandTable::ControlTypes(0), kControlTypeDropdown);
    EXPECT_EQ(CommandTable::ControlStyles(0), 0);
    EXPECT_FALSE(CommandTable::HasFace(0));
    EXPECT_EQ(CommandTable::ControlCaptions(3), u"ルリズ！");
    EXPECT_EQ(CommandTable::ControlKeys(11), u"V4_TXAddinHelp");
    EXPECT_EQ(CommandTable::ControlCaptions(10), u"コマンド設定");
    std::vector<int> groups;
    for (int i = 0; i < 12; ++i) {
        if (CommandTable::ControlBeginGroups(i)) groups.push_back(i);
        EXPECT_EQ(CommandTable::ControlParams(i), u"");
        EXPECT_FALSE(CommandTable::ControlState(i));
        // Looking up a row's own key must lead back to that row, which also proves that no two
        // rows share a key.
        EXPECT_EQ(CommandTable::RowOfKey(CommandTable::ControlKeys(i)), i);
        if (i > 0) {
            EXPECT_EQ(CommandTable::ControlTypes(i), kControlTypeButton);
            EXPECT_EQ(CommandTable::ControlStyles(i), 1);
            EXPECT_TRUE(CommandTable::HasFace(i));
        }
    }
    // Separators stand before the drop-down, the first panel button, the preferences and the help.
    EXPECT_EQ(groups, (std::vector<int>{0, 3, 10, 11}));
    // An unknown key gives -1, whereas a row number past the end throws.
    EXPECT_EQ(CommandTable::RowOfKey(u"TQTrans"), -1);
    EXPECT_THROW(CommandTable::Row(12), std::out_of_range);
    EXPECT_EQ(CommandTable::GetToolbarName(), u"テンゾ英和！ルリズ翻訳");
}

// The old keys are needed just to recognise controls left by earlier toolbars. The V4_ prefix
// keeps the current keys apart from them, so a current control is not removed as an old one.
TEST(AddinCommandTable, OldKeys) {
    ASSERT_EQ(CommandTable::OldControlCount(), 12);
    EXPECT_EQ(CommandTable::OldControlKeys(0), u"TQTrans");
    EXPECT_EQ(CommandTable::OldControlKeys(11), u"TXAddinHelp");
    EXPECT_TRUE(CommandTable::IsOldKey(u"OutputMode"));
    EXPECT_FALSE(CommandTable::IsOldKey(u"V4_TXAddinHelp"));
}

TEST(AddinCommandTable, OutputModeTexts) {
    EXPECT_EQ(LoadedOutputModeText(u"##"), u"対訳");
    EXPECT_EQ(LoadedOutputModeText(u"訳のみ"), u"訳のみ");
    // Positions in the drop-down count from 1. The comparison is exact: a single trailing blank
    // already makes the text unknown and selects entry 2.
    EXPECT_EQ(OutputModeListIndex(u"対訳"), 1);
    EXPECT_EQ(OutputModeListIndex(u"訳のみ"), 2);
    EXPECT_EQ(OutputModeListIndex(u""), 2);  // a failed read starts on the second entry
    EXPECT_EQ(OutputModeListIndex(u"対訳 "), 2);
    EXPECT_TRUE(IsBilingualText(u"対訳"));
    EXPECT_FALSE(IsBilingualText(u"対訳 "));
}

TEST(AddinCommandTable, PanelRowsSendTheirNumbersTheSeventh80) {
    std::vector<int> numbers;
    for (int row = 0; row < 12; ++row) numbers.push_back(PanelCommandNumber(row));
    // Rows 3 to 8 send 10 to 60 in steps of ten, but row 9 sends 80 and not 70. The zeros are the
    // drop-down, the two translation buttons, the preferences and the help.
    EXPECT_EQ(numbers, (std::vector<int>{0, 0, 0, 10, 20, 30, 40, 50, 60, 80, 0, 0}));
}

}  // namespace
}  // namespace mv::officeaddins
