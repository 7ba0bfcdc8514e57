/*
 * Checks the helpers for rectangles, menus, the tray icon and bitmaps on small inputs whose
 * results can be worked out by hand. The rectangle table is plain arithmetic and runs without an
 * application; the other tests create Qt objects and use the fixture. The menu tests build their
 * menus through AddCommand and compare the outcome as a list of texts.
 */
#include "clientbase/qt/window_utilities.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include "clientbase/qt/tests/qt_test_support.h"

namespace mv::client {
namespace {

// Rectangles are left, top, right, bottom. One that fits is moved and keeps its size: 750 to 850
// hangs over by 50 and becomes 700 to 800. One that is too large in a direction is cut to the area
// in that direction only.
TEST(ClampRectToAreaTest, Table) {
    struct Case {
        const char* what;
        ScreenRect rect;
        ScreenRect expected;
    };
    // The area is 0, 0, 800, 600.
    const Case cases[] = {
        {"inside stays", {10, 20, 110, 220}, {10, 20, 110, 220}},
        {"larger becomes the area", {-50, -50, 1000, 900}, {0, 0, 800, 600}},
        {"off the left moves right", {-30, 10, 70, 110}, {0, 10, 100, 110}},
        {"off the right moves left by the overhang", {750, 10, 850, 110}, {700, 10, 800, 110}},
        {"off the bottom moves up", {10, 550, 110, 650}, {10, 500, 110, 600}},
        {"wider only: left edge wins", {100, 100, 1000, 200}, {0, 100, 800, 200}},
    };
    for (const Case& c : cases) {
        ScreenRect rect = c.rect;
        ClampRectToArea(rect, 0, 0, 800, 600);
        EXPECT_EQ(rect, c.expected) << c.what;
    }
    // An area that does not start at zero: the 50 by 50 square moves to its corner at 100, 200 and
    // keeps its size.
    ScreenRect offset{0, 0, 50, 50};
    ClampRectToArea(offset, 100, 200, 300, 400);
    EXPECT_EQ(offset, (ScreenRect{100, 200, 150, 250}));
}

class WindowUtilitiesTest : public testing::QtTest {};

QAction* AddCommand(QMenu& menu, const char* text, int id, bool enabled = true) {
    QAction* action = menu.addAction(text);
    SetCommandId(action, id);
    action->setEnabled(enabled);
    return action;
}

// Separators become "-", so that their number and place can be compared along with the texts.
std::vector<std::string> Items(const QMenu& menu) {
    std::vector<std::string> items;
    for (const QAction* action : menu.actions()) {
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return items;
}

TEST_F(WindowUtilitiesTest, MenuTidyLeavesNoDisabledCommandsAndNoStraySeparators) {
    QMenu menu;
    menu.addSeparator();
    AddCommand(menu, "disabled", 1, false);
    menu.addSeparator();
    AddCommand(menu, "enabled", 2);
    menu.addSeparator();
    // Taking out the disabled command leaves two separators in front of "enabled" and one behind;
    // leading and trailing ones all go.
    RemoveDisabledMenuItems(&menu);
    EXPECT_EQ(Items(menu), std::vector<std::string>{"enabled"});

    QMenu longer;
    AddCommand(longer, "a", 1);
    longer.addSeparator();
    longer.addSeparator();
    AddCommand(longer, "b", 2, false);
    longer.addSeparator();
    AddCommand(longer, "c", 3);
    longer.addSeparator();
    longer.addSeparator();
    // Without "b" three separators stand between "a" and "c"; they shrink to one, and the two at
    // the end go.
    RemoveDisabledMenuItems(&longer);
    EXPECT_EQ(Items(longer), (std::vector<std::string>{"a", "-", "c"}));
}

TEST_F(WindowUtilitiesTest, SubmenuFoundByItsFirstCommand) {
    QMenu menu;
    AddCommand(menu, "plain", 5);
    QMenu* empty = menu.addMenu("empty");
    QMenu* first = menu.addMenu("first");
    AddCommand(*first, "x", 10);
    QMenu* second = menu.addMenu("second");
    AddCommand(*second, "y", 20);
    AddCommand(*second, "z", 10);
    // Command 10 is also in `second`, but in second place, so only `first` matches. The empty
    // submenu stands before both and has no first command to compare.
    EXPECT_EQ(FindSubmenuByFirstCommand(&menu, 10), first);
    EXPECT_EQ(FindSubmenuByFirstCommand(&menu, 20), second);
    // Command 5 is an item of the menu itself and not the first of a submenu.
    EXPECT_EQ(FindSubmenuByFirstCommand(&menu, 5), nullptr);
    EXPECT_NE(empty, nullptr);
}

TEST_F(WindowUtilitiesTest, TrayTipIsCutTo127Characters) {
    QObject owner;
    QSystemTrayIcon* icon = AddTrayIcon(&owner, QIcon(), QString(200, QChar('t')));
    EXPECT_EQ(icon->toolTip().size(), 127);
    RemoveTrayIcon(icon);
}

TEST_F(WindowUtilitiesTest, TransparentColourLeavesTheBackground) {
    QImage picture(4, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 255));
    picture.setPixel(1, 0, qRgb(10, 20, 30));
    picture.setPixel(2, 0, qRgb(255, 0, 255));
    picture.setPixel(3, 0, qRgb(40, 50, 60));
    // QImage shares its pixels until one copy is written to, so this still holds the old ones if
    // drawing were to change `picture`.
    const QImage original = picture;

    struct Case {
        QColor transparent;
        std::vector<QRgb> expected;
    };
    // The first colour matches pixels 0 and 2, where the green background stays; the second
    // matches none, so the whole picture is drawn.
    const Case cases[] = {
        {QColor(255, 0, 255), {qRgb(0, 128, 0), qRgb(10, 20, 30), qRgb(0, 128, 0), qRgb(40, 50, 60)}},
        {QColor(1, 2, 3), {qRgb(255, 0, 255), qRgb(10, 20, 30), qRgb(255, 0, 255), qRgb(40, 50, 60)}},
    };
    for (const Case& c : cases) {
        QImage target(6, 1, QImage::Format_RGB32);
        target.fill(qRgb(0, 128, 0));
        {
            // The painter has to end before the target's pixels are read, hence the block.
            QPainter painter(&target);
            DrawTransparentBitmap(painter, picture, 1, 0, c.transparent);
        }
        // The picture is 4 wide and drawn at x = 1, so it covers 1 to 4; pixels 0 and 5 show that
        // nothing is drawn beside it.
        EXPECT_EQ(target.pixel(0, 0), qRgb(0, 128, 0));
        for (int x = 0; x < 4; ++x) EXPECT_EQ(target.pixel(x + 1, 0), c.expected[x]) << x;
        EXPECT_EQ(target.pixel(5, 0), qRgb(0, 128, 0));
    }
    EXPECT_EQ(picture, original);
}

}  // namespace
}  // namespace mv::client
