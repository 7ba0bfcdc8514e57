#pragma once
// The toolbar's customise dialog: the buttons the bar may still take on the
// left (a separator always first), the bar's buttons on the right, and the
// commands that add, remove, move and reset them. Every change acts on the
// bar at once, so closing the dialog keeps what the user sees.

#include <vector>

#include <QDialog>

#include "platform/win32/types.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace mv::applet {

class CPiloToolBar2;

class CToolBarCustomizeDialog : public QDialog {
public:
    explicit CToolBarCustomizeDialog(CPiloToolBar2& bar, QWidget* parent = nullptr);

    // The two lists: command ids, 0 a separator. The bar's list ends in a
    // placeholder row (not listed here) that lets a button go last.
    std::vector<UINT> AvailableCommands() const;
    std::vector<UINT> CurrentCommands() const;
    QListWidget* AvailableList() const { return available_; }
    QListWidget* CurrentList() const { return current_; }

    // The selected available button goes before the selected bar row.
    void AddSelected();
    void RemoveSelected();
    void MoveSelected(int step);
    void Reset();

private:
    void Fill(int currentRow);
    void UpdateButtons();
    QListWidgetItem* MakeItem(UINT command) const;

    CPiloToolBar2& bar_;
    QListWidget* available_ = nullptr;
    QListWidget* current_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
};

}  // namespace mv::applet
