/*
 * Edits a toolbar through two lists that are refilled from the bar after each change, so the bar
 * holds the arrangement and the lists only show it. A click or double-click runs one of the edit
 * methods, which reads the selected row, calls the bar and then calls Fill with the row to select
 * next. Fill ends in UpdateButtons, which also runs when a selection changes and decides which
 * buttons are enabled. Rows of the current list match positions in the bar one for one, up to the
 * extra row at the end.
 */
#include "examples/applet/qt/toolbar_customize_dialog.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "examples/applet/qt/pilo_toolbar.h"

namespace mv::applet {

namespace {

// Item data roles: the command id, and a mark on the placeholder row. The placeholder carries no
// command, so reading its id would give 0, the same as a separator; test IsPlaceholder first.
constexpr int kCommandRole = Qt::UserRole;
constexpr int kPlaceholderRole = Qt::UserRole + 1;

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a list would
    // then press one of them.
    button->setAutoDefault(false);
    return button;
}

// Null is allowed. Ordinary items hold nothing under this role, and an invalid QVariant converts
// to false.
bool IsPlaceholder(const QListWidgetItem* item) { return item && item->data(kPlaceholderRole).toBool(); }

}  // namespace

// The dialog keeps a reference to the bar, so the bar must outlive it.
CToolBarCustomizeDialog::CToolBarCustomizeDialog(CPiloToolBar2& bar, QWidget* parent) : QDialog(parent), bar_(bar) {
    setWindowTitle(QStringLiteral("ツールバーのカスタマイズ"));
    setObjectName(QStringLiteral("ToolBarCustomizeDialog"));
    available_ = new QListWidget(this);
    available_->setObjectName(QStringLiteral("availableButtons"));
    current_ = new QListWidget(this);
    current_->setObjectName(QStringLiteral("currentButtons"));
    for (QListWidget* list : {available_, current_}) {
        list->setIconSize(QSize(16, 15));
        list->setMinimumSize(170, 220);
    }
    auto* availableLabel = new QLabel(QStringLiteral("利用できるボタン(&V):"), this);
    // The buddy gives the label's mnemonic a target: Alt+V and Alt+T move the focus to the lists.
    availableLabel->setBuddy(available_);
    auto* currentLabel = new QLabel(QStringLiteral("現在のボタン(&T):"), this);
    currentLabel->setBuddy(current_);

    add_ = Button("追加(&A) ->", "add", this);
    remove_ = Button("<- 削除(&R)", "remove", this);
    QPushButton* close = Button("閉じる(&C)", "close", this);
    QPushButton* reset = Button("リセット(&E)", "reset", this);
    QPushButton* help = Button("ヘルプ(&H)", "help", this);
    up_ = Button("上へ移動(&U)", "moveUp", this);
    down_ = Button("下へ移動(&D)", "moveDown", this);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add_);
    middle->addWidget(remove_);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    for (QPushButton* button : {close, reset, help}) right->addWidget(button);
    right->addStretch();
    right->addWidget(up_);
    right->addWidget(down_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(currentLabel, 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(current_, 1, 2);
    grid->addLayout(right, 1, 3);

    connect(add_, &QPushButton::clicked, this, [this] { AddSelected(); });
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(up_, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    connect(help, &QPushButton::clicked, this, [this] { bar_.OnCustomHelp(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    connect(current_, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelected(); });
    // The setCurrentRow calls in Fill can raise these signals too, so UpdateButtons also runs in
    // the middle of a refill.
    connect(available_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(current_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // Comes last because Fill needs both lists and, through UpdateButtons, the four buttons kept
    // as members.
    Fill(0);
}

// The item has no owner yet; addItem in Fill hands it to a list, which deletes it when cleared.
QListWidgetItem* CToolBarCustomizeDialog::MakeItem(UINT command) const {
    auto* item = new QListWidgetItem;
    item->setData(kCommandRole, command);
    if (command == 0) {
        item->setText(QStringLiteral("区切り"));
    } else {
        item->setText(bar_.ButtonLabel(command).trimmed());
        // With no saved button for the command, the item shows its text alone.
        if (const PiloToolButton* button = bar_.Saved(command)) item->setIcon(button->icon);
    }
    return item;
}

void CToolBarCustomizeDialog::Fill(int currentRow) {
    // Read before clear() drops it, so the left selection keeps its row across a refill.
    const int availableRow = available_->currentRow();
    available_->clear();
    // This row and the placeholder below keep both lists non-empty, so the clamps always get an
    // upper bound of at least 0.
    available_->addItem(MakeItem(0));
    for (UINT command : bar_.AvailableButtons()) available_->addItem(MakeItem(command));
    current_->clear();
    for (UINT command : bar_.Arrangement()) current_->addItem(MakeItem(command));
    auto* placeholder = new QListWidgetItem;
    placeholder->setData(kPlaceholderRole, true);
    current_->addItem(placeholder);
    available_->setCurrentRow(std::clamp(availableRow, 0, available_->count() - 1));
    current_->setCurrentRow(std::clamp(currentRow, 0, current_->count() - 1));
    UpdateButtons();
}

// The first element is the separator's 0, even when the bar has nothing else to offer.
std::vector<UINT> CToolBarCustomizeDialog::AvailableCommands() const {
    std::vector<UINT> commands;
    for (int row = 0; row < available_->count(); ++row)
        commands.push_back(available_->item(row)->data(kCommandRole).toUInt());
    return commands;
}

std::vector<UINT> CToolBarCustomizeDialog::CurrentCommands() const {
    std::vector<UINT> commands;
    for (int row = 0; row < current_->count(); ++row)
        if (!IsPlaceholder(current_->item(row))) commands.push_back(current_->item(row)->data(kCommandRole).toUInt());
    return commands;
}

void CToolBarCustomizeDialog::AddSelected() {
    const QListWidgetItem* item = available_->currentItem();
    if (!item) return;
    // The row doubles as the insert position: with three buttons the placeholder is row 3, which
    // appends. With no selection, -1 becomes 0 and the button goes first.
    const int row = std::max(current_->currentRow(), 0);
    bar_.InsertButton(row, item->data(kCommandRole).toUInt());
    // The selection stays on the placeholder or the row after the new button.
    Fill(row + 1);
}

void CToolBarCustomizeDialog::RemoveSelected() {
    const int row = current_->currentRow();
    if (row < 0 || IsPlaceholder(current_->item(row))) return;
    bar_.RemoveButton(row);
    // The next button has moved up into this row; after removing the last one, the row is the
    // placeholder's.
    Fill(row);
}

void CToolBarCustomizeDialog::MoveSelected(int step) {
    const int row = current_->currentRow();
    const int to = row + step;
    // Leaves out the placeholder. With four rows there are three buttons, so row 2 cannot move
    // down (to is 3) and row 3 cannot move at all.
    const int buttons = current_->count() - 1;
    if (row < 0 || row >= buttons || to < 0 || to >= buttons) return;
    bar_.MoveButton(row, to);
    Fill(to);
}

void CToolBarCustomizeDialog::Reset() {
    bar_.OnReset();
    Fill(0);
}

void CToolBarCustomizeDialog::UpdateButtons() {
    const int row = current_->currentRow();
    const int buttons = current_->count() - 1;
    // False for no selection (-1) and for the placeholder, whose row equals `buttons`.
    const bool onButton = row >= 0 && row < buttons;
    add_->setEnabled(available_->currentItem() != nullptr);
    remove_->setEnabled(onButton);
    up_->setEnabled(onButton && row > 0);
    down_->setEnabled(onButton && row + 1 < buttons);
}

}  // namespace mv::applet
