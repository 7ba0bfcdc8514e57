// The labelled toolbar: labels from the commands' strings, sizes and
// tooltips with and without labels, Reset, the registry state and the
// context menu's conditions, and the customise dialog on the bar.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "examples/applet/qt/tests/qt_test_application.h"
#include "examples/applet/qt/pilo_toolbar.h"
#include "examples/applet/qt/toolbar_customize_dialog.h"
#include "platform/win32/registry.h"

namespace mv::applet {
namespace {

constexpr char kSection[] = "Software\\Merovance\\PiloExampleBrowser\\ToolBarState";
// The last three cover the label's edge cases: kStatusOnly's string has no line break, so all of
// it is the label, while kEmptyTip and kNoString both come out as a single space.
constexpr UINT kChange = 32772, kBookmark = 32807, kStatusOnly = 32808, kEmptyTip = 32809, kNoString = 32999;

// Counts the dialog's hooks; Reset keeps the base's loaded set.
class CountingToolBar : public CPiloContextToolBar {
public:
    void OnReset() override {
        ++resets;
        // The base call does the actual restoring; without it the dialog's Reset would be counted
        // but the bar would keep its changed buttons.
        CPiloContextToolBar::OnReset();
    }
    void OnCustomHelp() override { ++helps; }
    void OnCustomized() override { ++customized; }
    int resets = 0, helps = 0, customized = 0;
};

// Falls back to the working directory when MV_BINARY_DIR is not set. A folder that already exists
// is no error, so every screenshot can ask for it.
std::filesystem::path ScreenshotFolder() {
    const char* binary = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

// Every test starts with no stored state and a shown window whose bar holds six entries: five
// commands and one separator (0) at index 2. The indexes used in the tests count that separator.
class PiloToolBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::EnsureQApplication();
    }
    void SetUp() override {
        // State saved by an earlier test or run would otherwise be found by RestoreBarState, and
        // the test of a missing ShowLabel needs it absent.
        RegDeleteTreeA(HKEY_CURRENT_USER, kSection);
        window_.addToolBar(&bar_);
        std::vector<PiloToolButton> buttons;
        for (UINT command : {kChange, kBookmark, 0u, kStatusOnly, kEmptyTip, kNoString})
            buttons.push_back({command, QIcon()});
        ASSERT_TRUE(bar_.LoadToolBar(buttons));
        window_.show();
        // Lets the show and layout events run, so that the tests read settled button sizes.
        QApplication::processEvents();
    }
    // Whether the button's tooltip event gets through.
    bool ToolTipShown(UINT command) {
        QWidget* button = bar_.ButtonOf(command);
        QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), button->mapToGlobal(QPoint(1, 1)));
        // The filter is called directly and returns true when it eats the event, hence the
        // negation; no real tooltip has to appear.
        return !bar_.eventFilter(button, &event);
    }

    // The window must be declared before the bar. addToolBar makes the window the bar's parent,
    // and members are destroyed in reverse order, so the bar leaves its parent first; the other
    // way round the window would delete a member.
    QMainWindow window_;
    CountingToolBar bar_;
};

TEST_F(PiloToolBarTest, LabelsAreTheTooltipPartOfTheCommandsString) {
    struct Case {
        UINT command;
        const char* label;
    };
    for (const Case c : {Case{kChange, "例文変更"}, Case{kBookmark, "しおり追加"},
                         Case{kStatusOnly, "Only a status text with no break"}, Case{kEmptyTip, " "},
                         Case{kNoString, " "}}) {
        EXPECT_EQ(CPiloToolBar2::GetButtonText(c.command).toStdString(), c.label) << c.command;
    }
}

TEST_F(PiloToolBarTest, LabelsOffGivePlainButtonsWithTooltipsLabelsOnNone) {
    bar_.SetShowLabel(false);
    // The two commands whose label is a single space are included because they must get the same
    // plain size and let their tooltip event through as well.
    for (UINT command : {kChange, kEmptyTip, kNoString}) {
        EXPECT_EQ(bar_.ButtonOf(command)->size(), QSize(24, 22)) << command;
        EXPECT_TRUE(ToolTipShown(command));
    }
    bar_.SetShowLabel(true);
    EXPECT_EQ(bar_.ButtonOf(kChange)->size(), bar_.LabelButtonSize());
    EXPECT_GT(bar_.LabelButtonSize().height(), 22);
    EXPECT_FALSE(ToolTipShown(kChange));
}

TEST_F(PiloToolBarTest, ResetBringsBackTheLoadedButtonsAfterRemovalsAndMoves) {
    const std::vector<UINT> loaded = bar_.Arrangement();
    ASSERT_EQ(loaded, (std::vector<UINT>{kChange, kBookmark, 0, kStatusOnly, kEmptyTip, kNoString}));
    bar_.RemoveButton(1);
    // The target index counts after the button is taken out. Removing kBookmark leaves kChange, 0,
    // kStatusOnly, kEmptyTip, kNoString; moving 0 to 3 puts kChange between kEmptyTip and
    // kNoString; the last removal then takes the separator now in front.
    bar_.MoveButton(0, 3);
    bar_.RemoveButton(0);
    EXPECT_EQ(bar_.Arrangement(), (std::vector<UINT>{kStatusOnly, kEmptyTip, kChange, kNoString}));
    bar_.RestoreSavedButtons();
    EXPECT_EQ(bar_.Arrangement(), loaded);
}

TEST_F(PiloToolBarTest, TheStateRoundTripsAndAMissingShowLabelKeepsTheOwnersChoice) {
    bar_.SetShowLabel(true);
    // SetUp deleted the key, so both values are missing and the labels must stay on.
    bar_.RestoreBarState(kSection);
    EXPECT_TRUE(bar_.IsShowLabel());

    bar_.RemoveButton(0);
    bar_.SetShowLabel(false);
    bar_.SaveBarState(kSection);
    const std::vector<UINT> saved = bar_.Arrangement();
    // Puts buttons and labels into a state different from the saved one; otherwise the restore
    // could do nothing and still pass.
    bar_.RestoreSavedButtons();
    bar_.SetShowLabel(true);
    bar_.RestoreBarState(kSection);
    EXPECT_EQ(bar_.Arrangement(), saved);
    EXPECT_FALSE(bar_.IsShowLabel());
}

TEST_F(PiloToolBarTest, TheContextMenuNeedsBothCommandIds) {
    EXPECT_EQ(bar_.BuildContextMenu(), nullptr);
    bar_.SetCommandIds(146, 0);
    EXPECT_EQ(bar_.BuildContextMenu(), nullptr);
    bar_.SetCommandIds(0, 147);
    EXPECT_EQ(bar_.BuildContextMenu(), nullptr);
    bar_.SetCommandIds(146, 147);
    bar_.SetShowLabel(true);
    QMenu* menu = bar_.BuildContextMenu();
    ASSERT_NE(menu, nullptr);
    // The label item comes first and the customise item third; the tests reach them by these
    // positions.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "ボタンの文字を表示する(&B)");
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_EQ(menu->actions()[2]->text().toStdString(), "ボタンのカスタマイズ(&E)...");
    window_.resize(1200, 120);
    QApplication::processEvents();
    bar_.grab().save(QString::fromStdString((ScreenshotFolder() / "pilo_toolbar_labels.png").string()));
    // The label item acts within trigger(), so its result can be read at once.
    menu->actions()[0]->trigger();
    EXPECT_FALSE(bar_.IsShowLabel());
    // The test deletes the menu it was given, and only after the last use of its actions.
    delete menu;
}

TEST_F(PiloToolBarTest, TheCustomiseDialogListsTheFreeButtonsAndChangesTheBarAtOnce) {
    using Commands = std::vector<UINT>;
    bar_.RemoveButton(1);  // kBookmark
    CToolBarCustomizeDialog dialog(bar_);
    // A separator always comes first; the bar's list ends in the placeholder.
    EXPECT_EQ(dialog.AvailableCommands(), (Commands{0, kBookmark}));
    EXPECT_EQ(dialog.CurrentCommands(), (Commands{kChange, 0, kStatusOnly, kEmptyTip, kNoString}));
    // Five entries on the bar plus the placeholder row.
    EXPECT_EQ(dialog.CurrentList()->count(), 6);
    EXPECT_EQ(dialog.AvailableList()->item(1)->text().toStdString(), "しおり追加");

    // Added before the selected row; the button leaves the free list.
    dialog.AvailableList()->setCurrentRow(1);
    // Row 2 is kStatusOnly, so kBookmark lands between the separator and it.
    dialog.CurrentList()->setCurrentRow(2);
    dialog.AddSelected();
    EXPECT_EQ(bar_.Arrangement(), (Commands{kChange, 0, kBookmark, kStatusOnly, kEmptyTip, kNoString}));
    EXPECT_EQ(dialog.AvailableCommands(), (Commands{0}));
    // A separator stays free for more; on the placeholder it goes last.
    dialog.AvailableList()->setCurrentRow(0);
    // The placeholder is the row after the last button, so inserting before it appends.
    dialog.CurrentList()->setCurrentRow(dialog.CurrentList()->count() - 1);
    dialog.AddSelected();
    EXPECT_EQ(bar_.Arrangement().back(), 0u);
    EXPECT_EQ(dialog.AvailableCommands(), (Commands{0}));

    // Removing puts a button back in the loaded order; the placeholder stays.
    dialog.CurrentList()->setCurrentRow(0);
    dialog.RemoveSelected();
    EXPECT_EQ(dialog.AvailableCommands(), (Commands{0, kChange}));
    dialog.CurrentList()->setCurrentRow(dialog.CurrentList()->count() - 1);
    auto* remove = dialog.findChild<QPushButton*>("remove");
    EXPECT_FALSE(remove->isEnabled());
    // Called directly, past the disabled button, to show that the method itself ignores the
    // placeholder.
    dialog.RemoveSelected();
    EXPECT_EQ(bar_.Arrangement(), (Commands{0, kBookmark, kStatusOnly, kEmptyTip, kNoString, 0}));

    // Moves, with the buttons off at the ends.
    auto* up = dialog.findChild<QPushButton*>("moveUp");
    auto* down = dialog.findChild<QPushButton*>("moveDown");
    dialog.CurrentList()->setCurrentRow(0);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    down->click();
    EXPECT_EQ(bar_.Arrangement(), (Commands{kBookmark, 0, kStatusOnly, kEmptyTip, kNoString, 0}));
    EXPECT_EQ(dialog.CurrentList()->currentRow(), 1) << "the selection follows the button";
    // Row 5 is the last real entry, with the placeholder at row 6; a button cannot move below
    // that, so only moving up is left.
    dialog.CurrentList()->setCurrentRow(5);
    EXPECT_FALSE(down->isEnabled());
    up->click();
    EXPECT_EQ(bar_.Arrangement(), (Commands{kBookmark, 0, kStatusOnly, kEmptyTip, 0, kNoString}));

    // Reset and Help go to the bar's own operations.
    dialog.findChild<QPushButton*>("reset")->click();
    EXPECT_EQ(bar_.resets, 1);
    EXPECT_EQ(bar_.Arrangement(), (Commands{kChange, kBookmark, 0, kStatusOnly, kEmptyTip, kNoString}));
    // The dialog has to read the bar again after a reset, or its list would still show the
    // arrangement from before.
    EXPECT_EQ(dialog.CurrentCommands(), bar_.Arrangement());
    dialog.findChild<QPushButton*>("help")->click();
    EXPECT_EQ(bar_.helps, 1);
}

TEST_F(PiloToolBarTest, TheMenusCustomiseItemRunsTheDialogThenSetsTheSizesAgain) {
    bar_.SetCommandIds(146, 147);
    bar_.SetShowLabel(true);
    bool seen = false;
    // Polls until the dialog runs; closes whatever is left after a failure.
    QTimer poll;
    poll.setInterval(5);
    // The dialog runs its own event loop inside the menu command, so the test can act on it only
    // from a timer that fires in that loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CToolBarCustomizeDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Stopped before anything else, so that a later tick cannot handle the same dialog twice.
        poll.stop();
        // With the dialog as context object the timer is dropped when the dialog is destroyed, so
        // the late reject() cannot touch a dead one.
        QTimer::singleShot(2000, dialog, [dialog] { dialog->reject(); });
        seen = true;
        EXPECT_EQ(dialog->windowTitle().toStdString(), "ツールバーのカスタマイズ");
        dialog->resize(460, 300);
        dialog->grab().save(QString::fromStdString((ScreenshotFolder() / "pilo_toolbar_customize.png").string()));
        dialog->CurrentList()->setCurrentRow(0);
        dialog->RemoveSelected();
        dialog->findChild<QPushButton*>("close")->click();
    });
    // Has to run before the item is triggered, since nothing after that continues until the dialog
    // has closed.
    poll.start();
    QMenu* menu = bar_.BuildContextMenu();
    menu->actions()[2]->trigger();
    QApplication::processEvents();  // the item's command comes after the menu
    delete menu;
    EXPECT_TRUE(seen);
    EXPECT_EQ(bar_.customized, 1);
    // The dialog removed row 0, kChange, which leaves kBookmark in front.
    EXPECT_EQ(bar_.Arrangement().front(), kBookmark);
    // The removal changed the bar while labels were on, so its buttons must have the label size
    // again once the dialog is done.
    EXPECT_EQ(bar_.ButtonOf(kBookmark)->size(), bar_.LabelButtonSize());
}

}  // namespace
}  // namespace mv::applet
