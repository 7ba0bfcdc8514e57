#pragma once
// TenzoQuick's menus, generated from resources/quick/menus.txt: the menu bar
// with and without automatic translation (4126, 4127), the pane context menu
// (4123) and the task-bar icon menu (4128), each in the three user-interface
// languages. Every command carries its number (CommandId).

class QMenu;
class QMenuBar;

namespace mv::quick {

inline constexpr int kMenuContext = 4123;
inline constexpr int kMenuBarAutoTranslate = 4126;
inline constexpr int kMenuBarManual = 4127;
inline constexpr int kMenuTaskBarIcon = 4128;

struct MenuRow {
    int base;
    int language;
    int depth;    // 0 the menu's own popups
    int command;  // -1 a submenu, 0 a separator
    const char* text;
};

extern const MenuRow kMenuRows[];
extern const int kMenuRowCount;

// The menu's popups added to the bar; false when there is no such menu.
bool LoadMenuBar(QMenuBar* bar, int base, int language);
// The items of a one-popup menu added to the menu.
bool LoadPopupMenu(QMenu* menu, int base, int language);

}  // namespace mv::quick
