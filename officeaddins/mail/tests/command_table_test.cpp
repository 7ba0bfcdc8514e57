/*
 * Checks the static table behind the add-in's toolbar buttons and the small lookups built on it.
 * Rows 0 to 11 belong to the explorer and rows 12 to 23 repeat them for the inspector, so a row
 * number tells both the command and its place. Keys lead back to rows and, for the translation
 * commands, to a direction; stored output mode text leads to a list position and a generate mode.
 * The retired keys sit in a table of their own, and the last test fixes the wording of the
 * add-in's error report.
 */
#include "officeaddins/mail/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "officeaddins/common/addin_messages.h"

namespace mv::officeaddins::mail {
namespace {

TEST(CommandTable, InspectorRowsRepeatTheExplorerRowsUnderTheirOwnPrefix) {
    // Fatal on purpose: the loop dereferences Row() up to index 23, which would be a null pointer
    // if the table were shorter.
    ASSERT_EQ(CommandTable::TableSize(), 24);
    std::set<std::string> keys;
    for (int i = 0; i < 12; ++i) {
        const CommandRow& e = *CommandTable::Row(i);
        const CommandRow& n = *CommandTable::Row(12 + i);
        EXPECT_TRUE(e.m_shown);
        // The prefix is four characters in both halves, so "V4_eTQTrans" loses "V4_e", leaves
        // "TQTrans" and must match "V4_iTQTrans" twelve rows later.
        EXPECT_EQ(std::string(n.m_key), "V4_i" + std::string(e.m_key).substr(4)) << i;
        EXPECT_STREQ(e.m_caption, n.m_caption);
        EXPECT_EQ(e.m_type, n.m_type);
        EXPECT_EQ(e.m_style, n.m_style);
        EXPECT_EQ(e.m_beginGroup, n.m_beginGroup);
        EXPECT_EQ(e.m_face, n.m_face);
        EXPECT_STREQ(e.m_parameter, "");
        EXPECT_TRUE(CommandTable::IsExplorerRow(i));
        EXPECT_FALSE(CommandTable::IsExplorerRow(12 + i));
        keys.insert(e.m_key);
        keys.insert(n.m_key);
    }
    // The set drops duplicates, so a size of 24 proves that no key occurs twice, within a half or
    // across the halves.
    EXPECT_EQ(keys.size(), 24u);
    // Valid rows run from 0 to 23; an index just past either end answers null instead of reading
    // outside the table.
    EXPECT_EQ(CommandTable::Row(24), nullptr);
    EXPECT_EQ(CommandTable::Row(-1), nullptr);
}

TEST(CommandTable, RowsCarryTheirCaptionsTypesGroupsAndFaces) {
    struct Case {
        int row;
        const char* key;
        const char* caption;
        int type;
        int style;
        bool group;
        int face;
    };
    // Rows 13 and 23 are the inspector twins of rows 1 and 11 (12 + 1 and 12 + 11): the same
    // caption, style and face under the other prefix.
    const Case cases[] = {
        {0, "V4_eTXOutputMode", "出力形式", kControlTypeDropdown, 0, true, 0},
        {1, "V4_eTQTrans", "英和翻訳", kControlTypeButton, 1, false, 1},
        {2, "V4_eTWTrans", "和英翻訳", kControlTypeButton, 1, false, 2},
        {3, "V4_ePanelCommand10", "ルリズ！", kControlTypeButton, 1, true, 3},
        {9, "V4_ePanelCommand70", "設定", kControlTypeButton, 1, false, 9},
        {10, "V4_ePanelCommandPref", "コマンド設定", kControlTypeButton, 1, true, 10},
        {11, "V4_eTXAddinHelp", "ヘルプ", kControlTypeButton, 1, true, 11},
        {13, "V4_iTQTrans", "英和翻訳", kControlTypeButton, 1, false, 1},
        {23, "V4_iTXAddinHelp", "ヘルプ", kControlTypeButton, 1, true, 11},
    };
    for (const Case& c : cases) {
        const CommandRow& row = *CommandTable::Row(c.row);
        EXPECT_STREQ(row.m_key, c.key) << c.row;
        EXPECT_STREQ(row.m_caption, c.caption) << c.row;
        EXPECT_EQ(row.m_type, c.type) << c.row;
        EXPECT_EQ(row.m_style, c.style) << c.row;
        EXPECT_EQ(row.m_beginGroup, c.group) << c.row;
        EXPECT_EQ(row.m_face, c.face) << c.row;
        // The lookup must undo Row(): the key found in row 13 leads back to 13, not to its
        // explorer twin in row 1.
        EXPECT_EQ(CommandTable::RowOfKey(c.key), c.row);
    }
    // A known ending is not enough: "TQTrans" exists under the e and i prefixes, but with an x the
    // whole key is unknown.
    EXPECT_EQ(CommandTable::RowOfKey("V4_xTQTrans"), std::nullopt);
    EXPECT_EQ(CommandTable::GetToolbarName(), "テンゾ英和！ルリズ翻訳");
}

TEST(CommandTable, OldKeysAreTheTwentyTwoOfThePreviousVersionAndNoneIsCurrent) {
    ASSERT_EQ(CommandTable::OldTableSize(), 22);
    EXPECT_STREQ(CommandTable::OldControlKey(0), "eEJTran_J");
    EXPECT_STREQ(CommandTable::OldControlKey(8), "eEWExm");
    EXPECT_STREQ(CommandTable::OldControlKey(11), "iEJTran_J");
    EXPECT_STREQ(CommandTable::OldControlKey(21), "iHelp");
    EXPECT_EQ(CommandTable::OldControlKey(22), nullptr);
    for (int i = 0; i < 22; ++i) {
        EXPECT_TRUE(CommandTable::IsOldKey(CommandTable::OldControlKey(i)));
        // The optional is tested for having a value, not for its number, so a match in row 0 would
        // also fail here.
        EXPECT_FALSE(CommandTable::RowOfKey(CommandTable::OldControlKey(i)));
    }
    EXPECT_FALSE(CommandTable::IsOldKey("V4_eTQTrans"));
}

TEST(CommandTable, TranslationKeysGiveTheirDirectionOthersNone) {
    struct Case {
        const char* key;
        int code;  // -1: none
        const char* caption;
        const char* marker;
    };
    // Both places share a direction, 0 for TQ and 1 for TW. A current key that does not translate,
    // a retired key and a foreign key with a familiar ending give none.
    const Case cases[] = {
        {"V4_eTQTrans", 0, "英和翻訳", "[J]"}, {"V4_iTQTrans", 0, "英和翻訳", "[J]"},
        {"V4_eTWTrans", 1, "和英翻訳", "[E]"}, {"V4_iTWTrans", 1, "和英翻訳", "[E]"},
        {"V4_ePanelCommand10", -1, "", ""},   {"eEJTran_J", -1, "", ""},
        {"NotOursTQTrans", -1, "", ""},
    };
    for (const Case& c : cases) {
        const auto d = DirectionOfKey(c.key);
        if (c.code < 0) {
            EXPECT_FALSE(d) << c.key;
            continue;
        }
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(d) << c.key;
        EXPECT_EQ(d->m_code, c.code);
        EXPECT_EQ(d->m_caption, c.caption);
        EXPECT_EQ(d->m_marker, c.marker);
    }
}

TEST(OutputMode, StoredTextChoosesTheListPositionAndTheGenerateMode) {
    // The stored text "##" loads as the bilingual mode; a real mode text passes through unchanged.
    EXPECT_EQ(LoadedOutputModeText("##"), "対訳");
    EXPECT_EQ(LoadedOutputModeText("訳のみ"), "訳のみ");
    EXPECT_EQ(OutputModeListIndex(LoadedOutputModeText("##")), 1);
    EXPECT_EQ(OutputModeListIndex("訳のみ"), 2);
    // Text that is not recognised falls to position 2, the same as translation only.
    EXPECT_EQ(OutputModeListIndex("something else"), 2);
    EXPECT_TRUE(IsBilingualOutput("対訳"));
    EXPECT_FALSE(IsBilingualOutput("訳のみ"));
    EXPECT_FALSE(IsBilingualOutput(""));
    // These numbers go to SetTransOutputMode: 3 puts the source before its translation, 2 gives
    // the translation alone.
    EXPECT_EQ(GenerateMode(true), 3);
    EXPECT_EQ(GenerateMode(false), 2);
}

TEST(ReportAddinError, NamesTheAddinThePlaceTheNumberAndTheDescription) {
    EXPECT_EQ(mv::officeaddins::ReportAddinErrorText(IdentityOf(AddinHost::Outlook2002), {91, u"Object variable not set"},
                                                     u"CreateComboBox"),
              u"An error occurred in the COM add-in named 'テンゾ英和！ for Outlook2002'.\r\nCreateComboBox\r\n"
              u"Error #:91\r\nObject variable not set");
}

}  // namespace
}  // namespace mv::officeaddins::mail
