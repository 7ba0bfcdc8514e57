/*
 * Loads menus by base number and language into Qt menus and bars and compares them with fixed
 * lists. Titles and Commands flatten a loaded bar or menu into plain lists, so that an added,
 * missing, moved or renumbered entry shows as a difference between two lists. Submenus are reached
 * by their position among the actions, which ties the tests to the order of the entries.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/window_utilities.h"
#include "quick/window/menu_resources.h"

namespace mv::quick {
namespace {

QStringList Titles(QMenuBar& bar) {
    QStringList titles;
    for (QAction* action : bar.actions()) titles << action->text();
    return titles;
}

// Gives one number for each entry, with 0 for a separator, so positions in the list match
// positions in the menu.
std::vector<int> Commands(QMenu* menu) {
    std::vector<int> ids;
    for (QAction* action : menu->actions()) ids.push_back(action->isSeparator() ? 0 : client::CommandId(action));
    return ids;
}

class MenusTest : public client::testing::QtTest {};

TEST_F(MenusTest, EveryMenuExistsInEveryLanguage) {
    for (int base : {kMenuContext, kMenuBarAutoTranslate, kMenuBarManual, kMenuTaskBarIcon}) {
        for (int language = 0; language < 3; ++language) {
            QMenu menu;
            EXPECT_TRUE(LoadPopupMenu(&menu, base, language)) << base << " " << language;
        }
    }
    // An unknown base must be reported as false, not pass as an empty menu.
    QMenu none;
    EXPECT_FALSE(LoadPopupMenu(&none, 4129, 0));
}

TEST_F(MenusTest, MenuBarsByAutomaticTranslation) {
    QMenuBar on;
    ASSERT_TRUE(LoadMenuBar(&on, kMenuBarAutoTranslate, 0));
    EXPECT_EQ(Titles(on), (QStringList{"&File", "&Edit", "&Options", "&Help"}));
    QMenu* edit = on.actions()[1]->menu();
    EXPECT_EQ(Commands(edit), (std::vector<int>{57643, 57644, 0, 57635, 57634, 57637, 57632, 0, 57642, 0, 5013, 0, 5004}));
    EXPECT_EQ(edit->actions()[0]->text(), "&Undo\tCtrl+Z");

    QMenuBar off;
    ASSERT_TRUE(LoadMenuBar(&off, kMenuBarManual, 0));
    EXPECT_EQ(Titles(off), (QStringList{"&File", "&Edit", "&Translation", "&Options", "&Help"}));
    QMenu* translation = off.actions()[2]->menu();
    // Asserted before actions()[2] is taken, which would be out of range in a shorter menu.
    ASSERT_EQ(Commands(translation).size(), 3u);
    QMenu* addWord = translation->actions()[2]->menu();
    ASSERT_NE(addWord, nullptr);
    EXPECT_EQ(addWord->title(), "Add Word to UD");
    EXPECT_EQ(Commands(addWord), (std::vector<int>{5100, 5004, 5005}));

    QMenuBar japanese;
    ASSERT_TRUE(LoadMenuBar(&japanese, kMenuBarManual, 1));
    EXPECT_EQ(Titles(japanese)[2], QString::fromUtf8("翻訳(&T)"));
    EXPECT_EQ(Commands(japanese.actions()[2]->menu()), (std::vector<int>{5003, 5004}));
    EXPECT_EQ(Commands(japanese.actions()[3]->menu()), (std::vector<int>{5001, 5012}));
}

TEST_F(MenusTest, TaskBarIconMenu) {
    QMenu menu;
    ASSERT_TRUE(LoadPopupMenu(&menu, kMenuTaskBarIcon, 0));
    // The three zeros in a row are not three separators: index 10, the middle one, is the submenu
    // checked next.
    EXPECT_EQ(Commands(&menu), (std::vector<int>{80, 0, 57670, 57664, 0, 5011, 0, 5001, 5012, 0, 0, 0, 57665}));
    EXPECT_EQ(menu.actions()[10]->menu()->title(), "Translation Engine");
    EXPECT_EQ(menu.actions().back()->text(), "&Close");
}

}  // namespace
}  // namespace mv::quick
