/*
 * Does the geometry, menu, tray and drawing work that several windows need. The work-area
 * functions all end in ClampRectToArea, which takes exclusive right and bottom edges, so callers
 * that hold a position and a size convert them first. The menu search relies on the number that
 * SetCommandId stores on an action.
 */
#include "clientbase/qt/window_utilities.h"

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QWidget>

namespace mv::client {

namespace {

constexpr int kTrayTipLength = 127;

}  // namespace

void ClampRectToArea(ScreenRect& rect, int areaLeft, int areaTop, int areaRight, int areaBottom) {
    // The size is settled before the position. With an area from 0 to 100, a span of 90 to 130
    // keeps its width of 40 and moves to 60 to 100.
    const int width = std::min(rect.Width(), areaRight - areaLeft);
    const int height = std::min(rect.Height(), areaBottom - areaTop);
    int left = std::max(rect.left, areaLeft);
    int top = std::max(rect.top, areaTop);
    // The width is at most the area's, so this shift cannot push the left edge out of the area
    // again.
    if (left + width > areaRight) left = areaRight - width;
    if (top + height > areaBottom) top = areaBottom - height;
    rect = {left, top, left + width, top + height};
}

void ClampRectToWorkArea(ScreenRect& rect) {
    QRect area;
    if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    // Left plus width is used because QRect::right() is one less: an area 1920 wide from 0 has
    // right() 1919.
    ClampRectToArea(rect, area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
}

void ClampWindowRectToWorkArea(int& left, int& top, int& width, int& height) {
    ScreenRect rect{left, top, left + width, top + height};
    ClampRectToWorkArea(rect);
    left = rect.left;
    top = rect.top;
    width = rect.Width();
    height = rect.Height();
}

void MoveWindowIntoWorkArea(QWidget* window) {
    if (!window) return;
    const QRect frame = window->frameGeometry();
    ScreenRect rect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    ClampRectToWorkArea(rect);
    // Only the position is applied. A window larger than the area keeps its size and lines up with
    // the area's left and top edges.
    window->move(rect.left, rect.top);
}

QSystemTrayIcon* AddTrayIcon(QObject* owner, const QIcon& icon, const QString& tip) {
    auto* tray = new QSystemTrayIcon(icon, owner);
    tray->setToolTip(tip.left(kTrayTipLength));
    tray->show();
    return tray;
}

void RemoveTrayIcon(QSystemTrayIcon* icon) {
    if (!icon) return;
    icon->hide();
    // Deletion waits for the event loop, so this can be called from a handler of the icon's own
    // signal.
    icon->deleteLater();
}

void SetCommandId(QAction* action, int id) { action->setProperty("commandId", id); }

int CommandId(const QAction* action) { return action ? action->property("commandId").toInt() : 0; }

QMenu* FindSubmenuByFirstCommand(QMenu* menu, int commandId) {
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        QMenu* submenu = action->menu();
        // An empty submenu has to be skipped, since first() needs at least one action.
        if (!submenu || submenu->actions().isEmpty()) continue;
        if (CommandId(submenu->actions().first()) == commandId) return submenu;
    }
    return nullptr;
}

void RemoveDisabledMenuItems(QMenu* menu) {
    if (!menu) return;
    bool afterSeparator = true;  // the top of the menu counts as one
    // actions() returns a list of its own, so removing from the menu does not disturb the loop. A
    // removed command leaves afterSeparator as it was: for separator, Paste, separator, disabled
    // Cut, separator, the loop leaves Paste and one separator, which the last loop takes away.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            if (afterSeparator) {
                menu->removeAction(action);
            } else {
                afterSeparator = true;
            }
        } else if (!action->isEnabled()) {
            menu->removeAction(action);
        } else {
            afterSeparator = false;
        }
    }
    while (!menu->actions().isEmpty() && menu->actions().last()->isSeparator()) {
        menu->removeAction(menu->actions().last());
    }
}

void SetStartupDirectory() {
    if (QDir::currentPath() != QDir::rootPath()) return;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) QDir::setCurrent(documents);
}

void DrawTransparentBitmap(QPainter& painter, const QImage& picture, int x, int y, QColor transparent) {
    if (picture.isNull()) return;
    // A copy with the transparent colour's pixels see-through; the caller's
    // picture stays as it is.
    QImage copy = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked out of both sides, so a pixel matches by its red, green and blue alone.
    const QRgb key = transparent.rgb() & 0x00FFFFFF;
    for (int row = 0; row < copy.height(); ++row) {
        // The copy may still share its pixels with the caller's picture when that is already
        // ARGB32; the non-const scanLine detaches it before anything is written.
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(row));
        for (int column = 0; column < copy.width(); ++column) {
            if ((line[column] & 0x00FFFFFF) == key) line[column] = 0;
        }
    }
    painter.drawImage(x, y, copy);
}

}  // namespace mv::client
