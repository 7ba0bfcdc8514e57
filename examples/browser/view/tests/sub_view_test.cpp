// The text panes over the document, the main view and a table engine: what
// each pane shows for a selection, the memo box's states and its writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/document/tests/browser_doubles.h"
#include "examples/browser/view/main_view.h"
#include "examples/browser/view/sub_view.h"
#include "examples/browser/view/tests/view_test_support.h"
#include "platform/com/apartment.h"

namespace mv::examples {
namespace {

using testing::TableEngine;

// Runs the Japanese, English and memo panes and the main view on one document, whose examples come
// from a table engine filled by hand. The tests select items in the main view's tree; the document
// is what the panes share with that view, so each selection shows up in their texts. Edits to the
// memo go the other way and are seen in the engine's examples and its list of calls. SetUp builds
// from the engine up to the view, and TearDown undoes this in reverse, because the view and the
// panes are built on a reference to the document.
class SubViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::EnsureQApplication();
        // S_OK, not S_FALSE, means that this thread had not joined COM yet, so the CoUninitialize
        // of each TearDown has to balance this call.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        engine_ = MakeComObject<TableEngine>();
        // Both examples lie in T0, M, S, so the tests can move between two examples and the
        // category S above them.
        engine_->examples["A"] = {"甲", "Alpha", "memo of A", 0, {{"T0", "M", "S"}}};
        engine_->examples["B"] = {"乙", "Beta", "", 0, {{"T0", "M", "S"}}};
        document_.emplace();
        document_->EngineClient().SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
        document_->Initialize(0);
        document_->SetSelectedTab(0);
        document_->SetSelectedTitle(0);
        japanese_.emplace(*document_, nullptr);
        english_.emplace(*document_, nullptr);
        memo_.emplace(*document_, nullptr);
        japanese_->InitPane(300, 200, "FontJpn");
        english_->InitPane(300, 200, "FontEng");
        memo_->InitPane(300, 200, "FontMemo");
        view_.emplace(*document_);
        view_->InitView(300, 400);
        view_->LoadData();
        view_->ExpandAll();
    }
    void TearDown() override {
        view_.reset();
        memo_.reset();
        english_.reset();
        japanese_.reset();
        document_.reset();
        engine_.Reset();
        CoUninitialize();
    }

    // Makes the first item with this text in column 0 the current one. The iterator goes through
    // child items too, so categories and examples are found alike.
    void Select(const std::string& text) {
        for (QTreeWidgetItemIterator it(view_->CurrentTree()); *it; ++it) {
            if ((*it)->text(0).toStdString() == text) {
                view_->CurrentTree()->setCurrentItem(*it);
                return;
            }
        }
        // FAIL leaves only this helper; the calling test goes on with the old selection.
        FAIL() << "no item " << text;
    }
    // Counts the recorded calls that begin with UpdateExmData: rfind with position 0 can match
    // only at the start of the text.
    long Updates() const {
        return std::count_if(engine_->calls.begin(), engine_->calls.end(),
                             [](const std::string& call) { return call.rfind("UpdateExmData", 0) == 0; });
    }
    QColor MemoColour() const { return memo_->TextBox()->palette().color(QPalette::Base); }

    applet::testing::RecordingReporter reporter_;
    ComPtr<TableEngine> engine_;
    // Optional, so that SetUp can build these after the QApplication and COM are there, and
    // TearDown can destroy them before COM is left.
    std::optional<CPiloExampleBrowserDoc> document_;
    std::optional<CJpnView> japanese_;
    std::optional<CEngView> english_;
    std::optional<CMemoView> memo_;
    std::optional<CMainView> view_;
};

TEST_F(SubViewTest, TheMemoIsLockedOnCategoriesAndWrittenOnceWhenChanged) {
    Select("S");
    EXPECT_TRUE(memo_->TextBox()->isReadOnly());
    EXPECT_EQ(MemoColour(), QColor(192, 192, 192));
    EXPECT_EQ(memo_->TextBox()->toPlainText().toStdString(), "例文を表示している時は、ここにメモを入力できます。");
    EXPECT_EQ(memo_->TitleLine()->text().toStdString(), "メモ");

    Select("甲");
    EXPECT_FALSE(memo_->TextBox()->isReadOnly());
    EXPECT_EQ(MemoColour(), QColor(255, 255, 225));
    EXPECT_EQ(memo_->TextBox()->toPlainText().toStdString(), "memo of A");
    EXPECT_EQ(memo_->TextBox()->TextLimit(), 1024);

    // Unchanged: nothing is written when the selection moves on.
    Select("乙");
    EXPECT_EQ(Updates(), 0);
    // The edit alone writes nothing; the memo goes to the engine when the next selection leaves
    // the example.
    memo_->TextBox()->setPlainText("first line\nsecond line");
    Select("甲");
    ASSERT_EQ(Updates(), 1);
    // The engine stores line ends as CR LF, while the text box works with LF alone. The memo
    // belongs to B, the example being left, not to A, the one just selected.
    EXPECT_EQ(engine_->examples["B"].memo, "first line\r\nsecond line");
    Select("乙");
    EXPECT_EQ(memo_->TextBox()->toPlainText().toStdString(), "first line\nsecond line");
    Select("S");
    // Still one write: showing the stored memo again, with its line ends turned back, does not
    // count as a change.
    EXPECT_EQ(Updates(), 1);
    EXPECT_TRUE(memo_->TextBox()->isReadOnly());
}

TEST_F(SubViewTest, TheJapanesePaneKeepsTheChosenLanguageAndTheEnglishPaneShowsEnglish) {
    japanese_->ShowInfo(true);
    japanese_->ShowLanguageButtons(true, true);
    Select("甲");
    EXPECT_EQ(japanese_->TitleLine()->text().toStdString(), "甲");
    EXPECT_EQ(japanese_->InfoLine(CSubView::kIdInfoDatabase)->text().toStdString(), "T0");
    EXPECT_EQ(japanese_->InfoLine(CSubView::kIdInfoMain)->text().toStdString(), "M");
    EXPECT_EQ(japanese_->InfoLine(CSubView::kIdInfoSub)->text().toStdString(), "S");
    EXPECT_EQ(english_->TitleLine()->text().toStdString(), "Alpha");

    // The button switches the info box only; the choice must then outlast the move to the next
    // example.
    japanese_->EnglishButton()->click();
    EXPECT_EQ(japanese_->InfoLine(CSubView::kIdInfoTitle)->text().toStdString(), "Alpha");
    EXPECT_EQ(japanese_->InfoBox()->title().toStdString(), "英文情報");
    EXPECT_TRUE(japanese_->EnglishButton()->isChecked());
    EXPECT_FALSE(japanese_->JapaneseButton()->isChecked());
    Select("乙");
    EXPECT_EQ(japanese_->InfoLine(CSubView::kIdInfoTitle)->text().toStdString(), "Beta");

    // A category clears the texts and keeps its location.
    Select("S");
    EXPECT_TRUE(japanese_->InfoLine(CSubView::kIdInfoTitle)->text().isEmpty());
    EXPECT_EQ(japanese_->InfoLine(CSubView::kIdInfoSub)->text().toStdString(), "S");
    EXPECT_TRUE(english_->TitleLine()->text().isEmpty());
    // The box changes its heading even while a category is selected and there is no title to show.
    japanese_->JapaneseButton()->click();
    EXPECT_EQ(japanese_->InfoBox()->title().toStdString(), "和文情報");
}

}  // namespace
}  // namespace mv::examples
