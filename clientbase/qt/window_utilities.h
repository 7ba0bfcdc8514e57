#pragma once
// Small helpers that the framework's windows share: keeping windows inside
// the desktop work area, the notification-area icon, finding and tidying
// menus, the start-up folder, and drawing a picture with one colour left out.

#include <QColor>
#include <QIcon>
#include <QString>

class QAction;
class QImage;
class QMenu;
class QObject;
class QPainter;
class QSystemTrayIcon;
class QWidget;

namespace mv::client {

// A rectangle in screen pixels; right and bottom lie just outside it.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const ScreenRect&) const = default;
};

// Shrinks the rectangle to the area's size where it is larger, then moves it
// inside the area (its left and top edges win when it is too large).
void ClampRectToArea(ScreenRect& rect, int areaLeft, int areaTop, int areaRight, int areaBottom);
// ClampRectToArea with the primary screen's work area.
void ClampRectToWorkArea(ScreenRect& rect);
void ClampWindowRectToWorkArea(int& left, int& top, int& width, int& height);
// Moves the window (its frame) into the work area.
void MoveWindowIntoWorkArea(QWidget* window);

// The notification-area icon with its tip (at most 127 characters), shown;
// owned by `owner`. Its activated signal is the program's callback.
QSystemTrayIcon* AddTrayIcon(QObject* owner, const QIcon& icon, const QString& tip);
void RemoveTrayIcon(QSystemTrayIcon* icon);

// Menu commands carry their number as the action's "commandId" property.
void SetCommandId(QAction* action, int id);
int CommandId(const QAction* action);  // 0 when it has none

// The first submenu of the menu whose first item has the command number.
QMenu* FindSubmenuByFirstCommand(QMenu* menu, int commandId);

// Removes disabled commands, separators at the top and bottom, and a
// separator right after another, before the menu opens.
void RemoveDisabledMenuItems(QMenu* menu);

// When the program starts in the root folder, the user's documents folder
// (when it exists) becomes the current folder.
void SetStartupDirectory();

// Draws the picture at x, y with pixels of the transparent colour left out.
void DrawTransparentBitmap(QPainter& painter, const QImage& picture, int x, int y, QColor transparent);

}  // namespace mv::client
