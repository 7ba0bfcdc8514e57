/*
 * Checks the sheet translation against a sheet in memory and a recording window, so no office is
 * needed. The fixture joins the parts: the module works on the cells through the fake application,
 * hands texts to the window and reports problems to the message recorder. A test fills sheet_,
 * sets its selection, starts a run and compares the cells with the window's records. Those records
 * last from run to run, so a test with several runs replaces or clears them in between.
 */
#include "officeaddins/calc/sheet_translation.h"

#include <gtest/gtest.h>

#include "officeaddins/calc/tests/fake_sheet.h"
#include "officeaddins/calc/tests/recording_window.h"

namespace mv::officeaddins::calc {
namespace {

using namespace testing;

class RecordingMessages : public AddinMessages {
public:
    void ShowMessage(const std::u16string& text) override { shown.push_back(text); }
    std::vector<std::u16string> shown;
};

TEST(ParseBlockAddress, ReadsEveryShortForm) {
    struct Case {
        std::u16string address;
        CellBlock block;
    } cases[] = {
        {u"R3C2", {3, 2, 3, 2}},
        {u"R1C1:R10C5", {1, 1, 10, 5}},
        {u"R5", {5, 1, 5, 16384}},
        {u"R1:R5", {1, 1, 5, 16384}},
        {u"C2:C4", {1, 2, 1048576, 4}},
        {u"C7", {1, 7, 1048576, 7}},
    };
    // Blocks are given as top, left, bottom, right, counted from 1. A missing part of the address
    // spans the whole sheet: "R5" gets columns 1 to 16384, and "C2:C4" gets rows 1 to 1048576.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseBlockAddress(c.address, 1048576, 16384), c.block) << std::string(c.address.begin(), c.address.end());
    }
}

class SheetRun : public ::testing::Test {
protected:
    void Run(bool bilingual = false, Direction direction = Direction::EnglishToJapanese) {
        module_.TranslateSheetSelection(bilingual, direction);
    }
    // Fills B3:C20 with "r<row>c<column>" and selects columns B:D.
    void FillAndSelectColumns() {
        for (int row = 3; row <= 20; ++row) {
            for (int column = 2; column <= 3; ++column) {
                sheet_.Set(row, column, u"r" + Number(row) + u"c" + Number(column));
            }
        }
        sheet_.selection = {{1, 2, sheet_.max_row, 4}};
    }
    static std::u16string Number(int n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }

    FakeSheet sheet_;
    FakeSpreadsheetApplication application_{&sheet_};
    RecordingWindow window_;
    RecordingMessages messages_;
    // Works on the fixture's own members, so it must be declared after them. Assigning a new
    // RecordingWindow to window_ resets the window in place, and the module goes on using it.
    PiloExcel_XModule module_{application_, window_, messages_};
};

TEST_F(SheetRun, ColumnsAreTranslatedInsideTheUsedAreaOnly) {
    FillAndSelectColumns();
    // Stretches the used area down to row 25 and left to column A without being selected itself.
    // The part to translate becomes 23 rows * 2 columns = 46 cells.
    sheet_.Set(25, 1, u"outside");
    sheet_.selection = {{1, 2, sheet_.max_row, 4}};
    Run();
    // The used area is now A3:C25; the selection's part of it is B3:C25.
    EXPECT_EQ(window_.calls.at(2), "SetRange 0 46");
    EXPECT_EQ(window_.texts.size(), 46u);
    EXPECT_EQ(sheet_.Text(3, 2), u"〔r3c2〕");
    EXPECT_EQ(sheet_.Text(20, 3), u"〔r20c3〕");
    EXPECT_EQ(sheet_.Text(25, 1), u"outside");
    EXPECT_EQ(sheet_.Text(21, 2), u"");  // an empty cell stays empty
    // Rows 21 to 25 are empty in both columns, so the last ten texts are the fixed sentence, C25's
    // being the final one.
    EXPECT_EQ(window_.texts.back(), u"This is a pen.");
    EXPECT_EQ(sheet_.active, (std::pair<std::int64_t, std::int64_t>{25, 3}));
}

TEST_F(SheetRun, TheAcceptanceBlock) {
    FillAndSelectColumns();
    Run();
    EXPECT_EQ(window_.calls, (std::vector<std::string>{"Create 0", "Show -1", "SetRange 0 36", "SetStep 1",
                                                       "SetPos 36", "Release"}));
    EXPECT_EQ(window_.title_, u"英和翻訳中(訳文のみ)");
    EXPECT_EQ(window_.texts.size(), 36u);
    EXPECT_EQ(window_.steps, 36);
    EXPECT_EQ(window_.texts.front(), u"r3c2");
    EXPECT_EQ(window_.texts.at(1), u"r3c3");  // row by row
    EXPECT_EQ(sheet_.active, (std::pair<std::int64_t, std::int64_t>{20, 3}));
    // Each cell is made active once as the run reaches it, whatever its row.
    EXPECT_EQ(sheet_.activations, 36);
}

TEST_F(SheetRun, BilingualEmptyCellsNumbersAndFormulas) {
    sheet_.Set(1, 1, u"Hello");
    sheet_.cells[{1, 2}] = {CellValue{CellValue::Kind::Number, 12.5, u""}, u""};
    sheet_.cells[{1, 3}] = {CellValue{CellValue::Kind::Number, 46023, u""}, u""};  // a date
    sheet_.cells[{2, 1}] = {CellValue{CellValue::Kind::Number, 3, u""}, u"=1+2"};
    sheet_.cells[{2, 2}] = {};  // empty inside the used area
    // The result is text, yet the cell must be left alone: having a formula decides, not the kind
    // of its value.
    sheet_.cells[{2, 3}] = {CellValue{CellValue::Kind::Text, 0, u"ab"}, u"=\"a\"&\"b\""};
    sheet_.selection = {{1, 1, 2, 3}};
    Run(true, Direction::JapaneseToEnglish);
    EXPECT_EQ(window_.title_, u"和英翻訳中(対訳)");
    EXPECT_EQ(sheet_.Text(1, 1), u"Hello\n〔Hello〕");
    // Numbers and formulas (of either result) cost no window call and are
    // never written, but each takes its step.
    for (auto [column, number] : {std::pair{2, 12.5}, std::pair{3, 46023.0}}) {
        const CellValue& kept = sheet_.cells[{1, column}].value;
        EXPECT_EQ(kept.kind, CellValue::Kind::Number);
        EXPECT_EQ(kept.number, number);
    }
    EXPECT_EQ((sheet_.cells[{2, 1}].formula), u"=1+2");
    EXPECT_EQ((sheet_.cells[{2, 3}].formula), u"=\"a\"&\"b\"");
    // Of the six cells only A1 and the empty B2 reach the window. B2 sends the fixed sentence in
    // the source language, here Japanese, and its translation is dropped, which is why just one
    // write is counted.
    EXPECT_EQ(window_.texts, (std::vector<std::u16string>{u"Hello", u"これはペンです。"}));
    EXPECT_EQ(window_.steps, 6);
    EXPECT_TRUE((sheet_.cells[{2, 2}].value.empty()));
    EXPECT_EQ(sheet_.writes, 1);
}

TEST_F(SheetRun, Messages) {
    struct Case {
        const char* name;
        std::vector<Block> selection;
        bool values;
        const char16_t* message;
    } cases[] = {
        {"two areas", {{1, 1, 1, 1}, {3, 3, 3, 3}}, true, kSeveralAreas},
        {"a chart", {}, true, kSeveralAreas},
        {"right of the used area", {{1, 5, 4, 6}}, true, kNothingToTranslate},
        {"below it", {{9, 1, 9, 9}}, true, kNothingToTranslate},
        {"an empty sheet", {{1, 1, 5, 5}}, false, kNothingToTranslate},
        {"the whole sheet", {{1, 1, 1048576, 16384}}, true, kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet_.cells.clear();
        if (c.values) {
            sheet_.Set(1, 1, u"A1");
            sheet_.Set(3, 3, u"C3");
        }
        // Without this cell the used area would end at C3 and the selection would be cut down to
        // nine cells. The comparison is between pointers, which works because the table holds the
        // constant itself.
        if (c.message == kTooLarge) sheet_.Set(sheet_.max_row, sheet_.max_column, u"last");
        sheet_.selection = c.selection;
        messages_.shown.clear();
        Run();
        EXPECT_EQ(messages_.shown, std::vector<std::u16string>{c.message});
    }
    // The window is created only after the selection has passed the checks, so none of the six
    // cases leaves a call.
    EXPECT_TRUE(window_.calls.empty());

    FakeSpreadsheetApplication nothing_open(nullptr);
    PiloExcel_XModule module(nothing_open, window_, messages_);
    messages_.shown.clear();
    module.TranslateSheetSelection(false, Direction::EnglishToJapanese);
    EXPECT_EQ(messages_.shown, std::vector<std::u16string>{kNoWorkbook});
    EXPECT_EQ(module.GetSelectedCellText(), u"");
    // Asking for the panel text without a workbook shows a message too, which makes two since the
    // clearing above.
    EXPECT_EQ(messages_.shown.size(), 2u);
}

TEST_F(SheetRun, AFailedCellStopsTheRun) {
    for (std::int32_t code : {0, -1}) {
        SCOPED_TRACE(code);
        sheet_.cells.clear();
        for (int column = 1; column <= 4; ++column) sheet_.Set(1, column, u"v" + Number(column));
        sheet_.selection = {{1, 1, 1, 4}};
        window_ = RecordingWindow();
        // The third of four texts fails, so two cells are written and two steps taken, and the
        // fourth text is never asked for. Code 0 shows a message, while -1 ends the run silently;
        // both release the window.
        window_.fail_at = 3;
        window_.fail_code = code;
        messages_.shown.clear();
        Run();
        EXPECT_EQ(sheet_.Text(1, 1), u"〔v1〕");
        EXPECT_EQ(sheet_.Text(1, 2), u"〔v2〕");
        EXPECT_EQ(sheet_.Text(1, 3), u"v3");
        EXPECT_EQ(window_.calls.back(), "Release");
        EXPECT_EQ(window_.steps, 2);
        EXPECT_EQ(messages_.shown, code == -1 ? std::vector<std::u16string>{}
                                              : std::vector<std::u16string>{kCellFailed});
    }

    // No window registered: nothing at all.
    window_ = RecordingWindow();
    // The sheet and selection are still those of the last pass above. When Create fails, neither
    // Show nor Release may follow.
    window_.creatable = false;
    messages_.shown.clear();
    Run();
    EXPECT_EQ(window_.calls, std::vector<std::string>{"Create 0"});
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(sheet_.Text(1, 3), u"v3");

    // The office going away mid-run ends the run and releases the window.
    window_ = RecordingWindow();
    // The first write succeeds and the second fails, by which time two texts have been translated.
    sheet_.fail_writes_after = 1;
    Run();
    EXPECT_EQ(window_.texts.size(), 2u);
    EXPECT_EQ(window_.calls.back(), "Release");
}

TEST_F(SheetRun, PanelTextIsTheValueOfOneCell) {
    sheet_.Set(2, 2, u"apple");
    // The panel gets the cell's value as text and not its formula, and 0.1 must come out without
    // rounding digits.
    sheet_.cells[{3, 3}] = {CellValue{CellValue::Kind::Number, 0.1, u""}, u"=0.1"};
    sheet_.selection = {{2, 2, 2, 2}};
    EXPECT_EQ(module_.GetSelectedCellText(), u"apple");
    EXPECT_EQ(sheet_.active, (std::pair<std::int64_t, std::int64_t>{2, 2}));
    sheet_.selection = {{3, 3, 3, 3}};
    EXPECT_EQ(module_.GetSelectedCellText(), u"0.1");
    sheet_.selection = {{2, 2, 2, 3}};
    EXPECT_EQ(module_.GetSelectedCellText(), u"");
    sheet_.selection = {{2, 2, 2, 2}, {3, 3, 3, 3}};
    EXPECT_EQ(module_.GetSelectedCellText(), u"");
    // A selection the panel cannot use gives an empty text and no message, whereas a translation
    // run reports several areas.
    EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
}  // namespace mv::officeaddins::calc
