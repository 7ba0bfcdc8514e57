/*
 * Builds a customizable toolbar from two lists: saved_, the buttons it may show, and current_, the
 * command ids now on the bar, with 0 for a separator. Inserting, removing, moving and restoring
 * each make a new id list and hand it to Rebuild, which recreates the actions and then sizes them.
 * LoadToolBar must come first, because Rebuild skips commands that saved_ does not know. The
 * arrangement and the label setting are kept in the registry, and CPiloContextToolBar adds a
 * context menu for changing both.
 */
#include "examples/applet/qt/pilo_toolbar.h"

#include <algorithm>
#include <sstream>

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include "examples/applet/qt/toolbar_customize_dialog.h"
#include "platform/win32/registry.h"
#include "platform/win32/resources.h"

namespace mv::applet {

namespace {

constexpr char kBarState[] = "BarState";
constexpr char kShowLabel[] = "ShowLabel";

}  // namespace

QIcon LetterButtonPicture(const char* character, QColor colour) {
    QPixmap picture(16, 15);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    // The half-pixel offset centres the one-pixel outline on whole pixels, so it stays sharp and
    // fits inside the 16 by 15 picture.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 14), 3, 3);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, QString::fromUtf8(character));
    return QIcon(picture);
}

CPiloToolBar2::CPiloToolBar2(QWidget* parent) : QToolBar(parent) {
    QFont font(QStringLiteral("MS PGothic"));
    font.setPointSize(9);
    setFont(font);
    setMovable(true);
    // QMainWindow's saveState and restoreState recognise a toolbar by its object name.
    setObjectName(QStringLiteral("PiloToolBar"));
}

// Takes what follows the last line break of the command's string resource: "Open a file\nOpen"
// gives "Open". Separators, missing strings and empty labels give a single blank, so the result is
// never empty.
QString CPiloToolBar2::GetButtonText(UINT command) {
    if (command == 0) return QStringLiteral(" ");
    char text[1024] = {};
    const int length = LoadStringA(nullptr, command, text, sizeof text);
    QString label = QString::fromUtf8(text, length > 0 ? length : 0);
    const qsizetype lineBreak = label.lastIndexOf(QLatin1Char('\n'));
    if (lineBreak >= 0) label = label.mid(lineBreak + 1);
    return label.isEmpty() ? QStringLiteral(" ") : label;
}

bool CPiloToolBar2::LoadToolBar(const std::vector<PiloToolButton>& buttons) {
    saved_ = buttons;
    std::vector<UINT> commands;
    for (const PiloToolButton& button : saved_) commands.push_back(button.command);
    // The label size is the largest labelled button.
    Rebuild(commands);
    // Measuring needs the buttons to exist and to show their text, so it follows Rebuild and
    // forces the label style even when labels are off. SetShowLabel below puts the real style
    // back.
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    labelSize_ = QSize(kPlainWidth, kPlainHeight);
    for (QAction* action : actions())
        if (QWidget* widget = widgetForAction(action); widget && !action->isSeparator())
            labelSize_ = labelSize_.expandedTo(widget->sizeHint());
    SetShowLabel(showLabel_);
    return true;
}

// The pointer refers into saved_ and is valid only until LoadToolBar replaces that list.
const PiloToolButton* CPiloToolBar2::Saved(UINT command) const {
    for (const PiloToolButton& button : saved_)
        if (button.command == command) return &button;
    return nullptr;
}

// Never pass current_ itself: it is cleared before the argument is read, which is why the editing
// methods work on a copy.
void CPiloToolBar2::Rebuild(const std::vector<UINT>& commands) {
    clear();
    current_.clear();
    for (UINT command : commands) {
        if (command == 0) {
            addSeparator();
            current_.push_back(0);
            continue;
        }
        const PiloToolButton* button = Saved(command);
        // A skipped command is left out of current_ too, so positions in current_ keep matching
        // the actions on the bar.
        if (!button) continue;
        QAction* action = addAction(button->icon, ButtonText(command));
        action->setData(command);
        // Tooltip events go to the button under the mouse and not to the bar, so the filter has to
        // sit on each button.
        if (QWidget* widget = widgetForAction(action)) widget->installEventFilter(this);
        current_.push_back(command);
    }
    ApplyButtonSizes();
    // Called last, when the new buttons have their sizes and current_ is complete.
    ButtonsRebuilt();
}

void CPiloToolBar2::ApplyButtonSizes() {
    const QSize size = showLabel_ ? labelSize_ : QSize(kPlainWidth, kPlainHeight);
    setToolButtonStyle(showLabel_ ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    for (QAction* action : actions()) {
        QWidget* widget = widgetForAction(action);
        // Separators keep their own size and carry no command to look up a tooltip for.
        if (!widget || action->isSeparator()) continue;
        widget->setFixedSize(size);
        action->setToolTip(ButtonToolTip(action->data().toUInt()));
    }
}

void CPiloToolBar2::SetShowLabel(bool show) {
    showLabel_ = show;
    ApplyButtonSizes();
}

bool CPiloToolBar2::eventFilter(QObject* watched, QEvent* event) {
    // Labels tell what a button does: no tooltips while they show.
    if (event->type() == QEvent::ToolTip && !ShowsToolTips()) return true;
    return QToolBar::eventFilter(watched, event);
}

std::vector<UINT> CPiloToolBar2::Arrangement() const { return current_; }

void CPiloToolBar2::SetArrangement(const std::vector<UINT>& commands) { Rebuild(commands); }

void CPiloToolBar2::InsertButton(int index, UINT command) {
    if (command != 0 && !Saved(command)) return;
    std::vector<UINT> commands = current_;
    // An index out of range is moved to the nearest end, unlike in RemoveButton and MoveButton,
    // which ignore it: with three entries, 9 inserts at 3, behind the last.
    index = std::clamp(index, 0, static_cast<int>(commands.size()));
    commands.insert(commands.begin() + index, command);
    Rebuild(commands);
}

// Lists the buttons not on the bar, in the order of saved_. Separators are left out, as they can
// be inserted any number of times.
std::vector<UINT> CPiloToolBar2::AvailableButtons() const {
    std::vector<UINT> available;
    for (const PiloToolButton& button : saved_)
        if (button.command != 0 && std::find(current_.begin(), current_.end(), button.command) == current_.end())
            available.push_back(button.command);
    return available;
}

void CPiloToolBar2::Customize() {
    CToolBarCustomizeDialog dialog(*this, window());
    dialog.exec();
    // exec returns once the dialog is closed; style, sizes and tooltips are then applied again for
    // the buttons left on the bar.
    SetShowLabel(showLabel_);
}

void CPiloToolBar2::RemoveButton(int index) {
    if (index < 0 || index >= static_cast<int>(current_.size())) return;
    std::vector<UINT> commands = current_;
    commands.erase(commands.begin() + index);
    Rebuild(commands);
}

void CPiloToolBar2::MoveButton(int from, int to) {
    const int count = static_cast<int>(current_.size());
    if (from < 0 || from >= count || to < 0 || to >= count) return;
    std::vector<UINT> commands = current_;
    const UINT command = commands[static_cast<std::size_t>(from)];
    commands.erase(commands.begin() + from);
    // The target counts in the finished order, after the removal: moving entry 0 of A B C D to 2
    // leaves B C D, then gives B C A D.
    commands.insert(commands.begin() + to, command);
    Rebuild(commands);
}

void CPiloToolBar2::RestoreSavedButtons() {
    std::vector<UINT> commands;
    for (const PiloToolButton& button : saved_) commands.push_back(button.command);
    Rebuild(commands);
}

QWidget* CPiloToolBar2::ButtonOf(UINT command) const {
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toUInt() == command) return widgetForAction(action);
    return nullptr;
}

// Needs the buttons from LoadToolBar. A value that is missing or of another type leaves that part
// of the bar as it is.
void CPiloToolBar2::RestoreBarState(const std::string& key) {
    HKEY section = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &section) != ERROR_SUCCESS) return;
    char text[4096] = {};
    // One byte is held back so that the zero-filled buffer stays terminated even if the stored
    // string is not.
    DWORD type = 0, size = sizeof text - 1;
    if (RegQueryValueExA(section, kBarState, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        std::vector<UINT> commands;
        std::istringstream list(text);
        // The list ends in a comma, as SaveBarState writes it: "101,0,102," yields 101, a
        // separator and 102, with no extra item at the end.
        for (std::string item; std::getline(list, item, ',');)
            if (!item.empty()) commands.push_back(static_cast<UINT>(std::stoul(item)));
        Rebuild(commands);
    }
    DWORD value = 0;
    // The first query stored its own length in size, so it is set again before the next one.
    size = sizeof value;
    if (RegQueryValueExA(section, kShowLabel, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && (value != 0) != showLabel_)
        SetShowLabel(value != 0);
    RegCloseKey(section);
}

void CPiloToolBar2::SaveBarState(const std::string& key) const {
    HKEY section = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &section, nullptr) !=
        ERROR_SUCCESS)
        return;
    std::string list;
    for (UINT command : current_) list += std::to_string(command) + ",";
    RegSetValueExA(section, kBarState, 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                   static_cast<DWORD>(list.size() + 1));
    const DWORD show = showLabel_ ? 1 : 0;
    RegSetValueExA(section, kShowLabel, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&show), sizeof show);
    RegCloseKey(section);
}

CPiloContextToolBar::CPiloContextToolBar(QWidget* parent) : CPiloToolBar2(parent) {}

QMenu* CPiloContextToolBar::BuildContextMenu() {
    // Both command ids must be set for there to be a menu; the caller has to expect null.
    if (showLabelCommand_ == 0 || customizeCommand_ == 0) return nullptr;
    auto* menu = new QMenu(this);
    QAction* labels = menu->addAction(QStringLiteral("ボタンの文字を表示する(&B)"), this, [this] { ToggleShowLabel(); });
    labels->setCheckable(true);
    // Setting the check mark emits toggled but not triggered, so building the menu does not switch
    // the labels.
    labels->setChecked(IsShowLabel());
    menu->addSeparator();
    // Queued: the dialog opens once the menu has gone.
    QAction* customize = menu->addAction(QStringLiteral("ボタンのカスタマイズ(&E)..."));
    // The bar is the receiver, so the queued call still arrives after the menu has been deleted.
    connect(customize, &QAction::triggered, this, [this] { CustomizeCommand(); }, Qt::QueuedConnection);
    return menu;
}

void CPiloContextToolBar::ToggleShowLabel() {
    SetShowLabel(!IsShowLabel());
    // Runs after the switch, so the handler finds the buttons already in their new form.
    OnShowLabelChanged(IsShowLabel());
}

void CPiloContextToolBar::CustomizeCommand() {
    Customize();
    // Runs after every closing of the dialog, whether or not anything was changed.
    OnCustomized();
}

void CPiloContextToolBar::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = BuildContextMenu();
    if (!menu) return;
    menu->exec(event->globalPos());
    // The menu is a child of the bar and would otherwise live as long as the bar, one more for
    // each opening.
    menu->deleteLater();
}

}  // namespace mv::applet
