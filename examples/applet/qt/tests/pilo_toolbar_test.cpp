// The labelled toolbar: labels from the commands' strings, sizes and
// tooltips with and without labels, Reset, the registry state and the
// context menu's conditions.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <gtest/gtest.h>

#include "examples/applet/qt/tests/qt_test_application.h"
#include "examples/applet/qt/pilo_toolbar.h"
#include "platform/win32/registry.h"

namespace mv::applet {
namespace {

constexpr char kSection[] = "Software\\Merovance\\PiloExampleBrowser\\ToolBarState";
constexpr UINT kChange = 32772, kBookmark = 32807, kStatusOnly = 32808, kEmptyTip = 32809, kNoString = 32999;

class PiloToolBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::EnsureQApplication();
    }
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kSection);
        window_.addToolBar(&bar_);
        std::vector<PiloToolButton> buttons;
        for (UINT command : {kChange, kBookmark, 0u, kStatusOnly, kEmptyTip, kNoString})
            buttons.push_back({command, QIcon()});
        ASSERT_TRUE(bar_.LoadToolBar(buttons));
        window_.show();
        QApplication::processEvents();
    }
    // Whether the button's tooltip event gets through.
    bool ToolTipShown(UINT command) {
        QWidget* button = bar_.ButtonOf(command);
        QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), button->mapToGlobal(QPoint(1, 1)));
        return !bar_.eventFilter(button, &event);
    }

    QMainWindow window_;
    CPiloContextToolBar bar_;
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
    bar_.MoveButton(0, 3);
    bar_.RemoveButton(0);
    EXPECT_EQ(bar_.Arrangement(), (std::vector<UINT>{kStatusOnly, kEmptyTip, kChange, kNoString}));
    bar_.RestoreSavedButtons();
    EXPECT_EQ(bar_.Arrangement(), loaded);
}

TEST_F(PiloToolBarTest, TheStateRoundTripsAndAMissingShowLabelKeepsTheOwnersChoice) {
    bar_.SetShowLabel(true);
    bar_.RestoreBarState(kSection);
    EXPECT_TRUE(bar_.IsShowLabel());

    bar_.RemoveButton(0);
    bar_.SetShowLabel(false);
    bar_.SaveBarState(kSection);
    const std::vector<UINT> saved = bar_.Arrangement();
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
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "ボタンの文字を表示する(&B)");
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_EQ(menu->actions()[2]->text().toStdString(), "ボタンのカスタマイズ(&E)...");
    window_.resize(1200, 120);
    QApplication::processEvents();
    const char* binary = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "screenshots";
    std::filesystem::create_directories(folder);
    bar_.grab().save(QString::fromStdString((folder / "pilo_toolbar_labels.png").string()));
    menu->actions()[0]->trigger();
    EXPECT_FALSE(bar_.IsShowLabel());
    delete menu;
}

}  // namespace
}  // namespace mv::applet
