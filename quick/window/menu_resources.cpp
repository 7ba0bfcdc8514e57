/*
 * Builds nested Qt menus from the flat table kMenuRows. FirstRow finds where a base and language
 * begin, and the two loaders hand the rows beneath a popup to the recursive AddItems. Rows of one
 * menu must lie together and in display order, since each walk stops at the first row with another
 * base or language.
 */
#include "quick/window/menu_resources.h"

#include <vector>

#include <QMenu>
#include <QMenuBar>

#include "clientbase/qt/window_utilities.h"

namespace mv::quick {

namespace {

// Adds the rows below the current depth to the menu; returns the next row.
int AddItems(QMenu* menu, int row, int depth) {
    const MenuRow& first = kMenuRows[row];
    while (row < kMenuRowCount && kMenuRows[row].base == first.base && kMenuRows[row].language == first.language &&
           kMenuRows[row].depth == depth) {
        const MenuRow& item = kMenuRows[row];
        ++row;
        if (item.command == 0) {
            menu->addSeparator();
        } else if (item.command < 0) {
            QMenu* sub = menu->addMenu(QString::fromUtf8(item.text));
            // The recursion returns the first row it did not take, and this level goes on from
            // there: with depths 1, 2, 2, 1 and the submenu at row 0, it returns 3.
            row = AddItems(sub, row, depth + 1);
        } else {
            client::SetCommandId(menu->addAction(QString::fromUtf8(item.text)), item.command);
        }
    }
    return row;
}

int FirstRow(int base, int language) {
    for (int row = 0; row < kMenuRowCount; ++row) {
        if (kMenuRows[row].base == base && kMenuRows[row].language == language) return row;
    }
    return -1;
}

}  // namespace

bool LoadMenuBar(QMenuBar* bar, int base, int language) {
    int row = FirstRow(base, language);
    if (row < 0) return false;
    while (row < kMenuRowCount && kMenuRows[row].base == base && kMenuRows[row].language == language) {
        QMenu* popup = bar->addMenu(QString::fromUtf8(kMenuRows[row].text));
        row = AddItems(popup, row + 1, 1);
    }
    return true;
}

bool LoadPopupMenu(QMenu* menu, int base, int language) {
    const int row = FirstRow(base, language);
    if (row < 0) return false;
    // The first row is the popup's own heading, so the items start one row later.
    AddItems(menu, row + 1, 1);
    return true;
}

}  // namespace mv::quick
