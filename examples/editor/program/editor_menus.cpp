/*
 * Turns flat tables of menu rows and keys into Qt menus and shortcuts. A row's depth places it in
 * the tree, and the caller's function supplies the action for each command, so one action can
 * serve several menus. The rows of one menu must be adjacent, because reading stops at the first
 * row of another.
 */
#include "examples/editor/program/editor_menus.h"

#include <vector>

#include <QMenu>
#include <QMenuBar>

namespace mv::examples {

namespace {

// Adds rows [first, end) of one menu below `parent` (depth `depth`).
int AddRows(int first, int menu, int depth, QMenu* parent, const EditorActionFor& actionFor) {
    int row = first;
    while (row < kEditorMenuRowCount && kEditorMenuRows[row].menu == menu && kEditorMenuRows[row].depth >= depth) {
        const EditorMenuRow& r = kEditorMenuRows[row];
        if (r.depth > depth) {
            ++row;  // a row below an item that opened no submenu
            continue;
        }
        const QString text = QString::fromUtf8(r.text);
        // Command -1 opens a submenu, whose rows are read one level deeper, and 0 is a separator.
        // The recursive call returns the first row it did not use, where this level goes on.
        if (r.command == -1) {
            QMenu* sub = parent->addMenu(text);
            row = AddRows(row + 1, menu, depth + 1, sub, actionFor);
        } else {
            if (r.command == 0) {
                parent->addSeparator();
            } else {
                parent->addAction(actionFor(static_cast<UINT>(r.command), text));
            }
            ++row;
        }
    }
    return row;
}

int FirstRow(int menu) {
    for (int row = 0; row < kEditorMenuRowCount; ++row)
        if (kEditorMenuRows[row].menu == menu) return row;
    // The row count stands for a menu that is not in the table, and both loaders then add nothing.
    return kEditorMenuRowCount;
}

}  // namespace

void LoadEditorMenuBar(QMenuBar* bar, const EditorActionFor& actionFor) {
    int row = FirstRow(kEditorMenuBar);
    while (row < kEditorMenuRowCount && kEditorMenuRows[row].menu == kEditorMenuBar) {
        QMenu* popup = bar->addMenu(QString::fromUtf8(kEditorMenuRows[row].text));
        row = AddRows(row + 1, kEditorMenuBar, 1, popup, actionFor);
    }
}

void LoadEditorPopupMenu(int menu, QMenu* popup, const EditorActionFor& actionFor) {
    const int row = FirstRow(menu);
    // A popup's first row is skipped, since only the rows below it become items.
    if (row < kEditorMenuRowCount) AddRows(row + 1, menu, 1, popup, actionFor);
}

// A command may have several keys, or none, which gives an empty list.
QList<QKeySequence> EditorShortcuts(UINT command) {
    QList<QKeySequence> keys;
    for (int i = 0; i < kEditorAcceleratorCount; ++i)
        if (static_cast<UINT>(kEditorAccelerators[i].command) == command)
            keys.push_back(QKeySequence(QString::fromLatin1(kEditorAccelerators[i].key), QKeySequence::PortableText));
    return keys;
}

QList<UINT> EditorAcceleratorCommands() {
    QList<UINT> commands;
    for (int i = 0; i < kEditorAcceleratorCount; ++i) {
        const UINT command = static_cast<UINT>(kEditorAccelerators[i].command);
        if (!commands.contains(command)) commands.push_back(command);
    }
    return commands;
}

}  // namespace mv::examples
