#pragma once
// The editor's menus and keys, generated from
// resources/examples/PiloExampleEditor_menus.txt and _accelerators.txt: the
// menu bar (128), the dictionary drop-down (134) and key table 128. Every
// command item is the frame's own action for that command.

#include <functional>

#include <QKeySequence>
#include <QList>
#include <QString>

#include "platform/win32/types.h"

class QAction;
class QMenu;
class QMenuBar;

namespace mv::examples {

inline constexpr int kEditorMenuBar = 128;
inline constexpr int kEditorDictionaryMenu = 134;

struct EditorMenuRow {
    int menu;
    int depth;    // 0 the menu's own popups
    int command;  // -1 a submenu, 0 a separator
    const char* text;
};
struct EditorAccelerator {
    const char* key;
    int command;
};

extern const EditorMenuRow kEditorMenuRows[];
extern const int kEditorMenuRowCount;
extern const EditorAccelerator kEditorAccelerators[];
extern const int kEditorAcceleratorCount;

// The action of a command, given the item's text.
using EditorActionFor = std::function<QAction*(UINT command, const QString& text)>;

// The popups of menu 128 added to the bar.
void LoadEditorMenuBar(QMenuBar* bar, const EditorActionFor& actionFor);
// The items of a one-popup menu (134) added to `popup`.
void LoadEditorPopupMenu(int menu, QMenu* popup, const EditorActionFor& actionFor);
// The keys of a command in table 128.
QList<QKeySequence> EditorShortcuts(UINT command);
// Every command of table 128.
QList<UINT> EditorAcceleratorCommands();

}  // namespace mv::examples
