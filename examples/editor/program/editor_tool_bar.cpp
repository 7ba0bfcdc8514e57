/*
 * Builds the editor's toolbar from two tables of eleven rows, one with commands, labels and
 * default flags, one with pictures. Loading hands the buttons to the base toolbar and then narrows
 * the arrangement to the default set. The label table is also the source of the button texts, and
 * the dictionary button gets its arrow in the rebuild override.
 */
#include "examples/editor/program/editor_tool_bar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace mv::examples {

const EditorToolBarLabel kToolBarLabelTable[11] = {
    {33005, "上書保存", true},  {33006, "新規保存", true},  {57635, "切り取り", false}, {57634, "コピー", false},
    {57637, "貼り付け", false}, {32777, "和文ｺﾋﾟｰ", true},  {32778, "英文ｺﾋﾟｰ", true},  {32773, "和英ｺﾋﾟｰ", true},
    {33007, "ルリズ！", true},  {33008, "辞書引き", true},  {32900, "読み上げ", true},
};

namespace {

// Linear search by command. Null means the command has no row, and both callers handle that case.
const EditorToolBarLabel* LabelOf(UINT command) {
    for (const EditorToolBarLabel& entry : kToolBarLabelTable)
        if (entry.command == command) return &entry;
    return nullptr;
}

}  // namespace

CEditorToolBar::CEditorToolBar(QWidget* parent) : CPiloContextToolBar(parent) {
    setObjectName(QStringLiteral("EditorToolBar"));
    SetCommandIds(ID_TOOLBAR_SHOW_LABEL_MENU, ID_TOOLBAR_CUSTOMIZE_MENU);
    dropDownMenu_ = new QMenu(this);
    // The filler is looked up at each opening, so it may be set or replaced after construction.
    connect(dropDownMenu_, &QMenu::aboutToShow, this, [this] {
        if (fill_) fill_(dropDownMenu_);
    });
}

bool CEditorToolBar::LoadEditorToolBar(std::size_t dictionaryCount) {
    static const struct {
        const char* character;
        QRgb colour;
    } pictures[11] = {
        {"上", 0x2a6fb0}, {"新", 0x2f8f4e}, {"切", 0x7a7a7a}, {"写", 0x7a7a7a}, {"貼", 0x7a7a7a}, {"和", 0xb04a2a},
        {"英", 0x2a5cb0}, {"両", 0x7b3fa0}, {"ル", 0xc07a10}, {"辞", 0x15808a}, {"読", 0xa0306a},
    };
    // Set before the buttons load, because ButtonsRebuilt reads it. One dictionary gives no arrow,
    // two give one.
    dropDown_ = dictionaryCount > 1;
    std::vector<applet::PiloToolButton> buttons;
    for (int i = 0; i < 11; ++i) {
        // Row i of the pictures belongs to row i of the label table, so a change of order must be
        // made in both.
        buttons.push_back({kToolBarLabelTable[i].command, applet::LetterButtonPicture(pictures[i].character, QColor(pictures[i].colour))});
    }
    if (!LoadToolBar(buttons)) return false;
    ResetButtons();
    return true;
}

void CEditorToolBar::ResetButtons() {
    std::vector<UINT> commands;
    for (const applet::PiloToolButton& button : SavedButtons()) {
        const EditorToolBarLabel* entry = LabelOf(button.command);
        // A command without a row is kept. By the table, cut, copy and paste drop out, which
        // leaves 8 of the 11 buttons.
        if (!entry || entry->defaultSet) commands.push_back(button.command);
    }
    SetArrangement(commands);
}

QString CEditorToolBar::ButtonText(UINT command) const {
    const EditorToolBarLabel* entry = LabelOf(command);
    return entry ? QString::fromUtf8(entry->label) : QString();
}

void CEditorToolBar::ButtonsRebuilt() {
    if (!dropDown_) return;
    // The user may have taken the button off the bar; the cast then gives null and no menu is
    // attached.
    if (auto* button = qobject_cast<QToolButton*>(ButtonOf(ID_LOOK_UP_DICTIONARY))) {
        button->setMenu(dropDownMenu_);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

QStringList CEditorToolBar::Labels() const {
    QStringList labels;
    for (QAction* action : actions())
        if (!action->isSeparator()) labels.push_back(action->text());
    return labels;
}

}  // namespace mv::examples
