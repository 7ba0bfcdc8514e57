/*
 * Builds the window around one map of actions keyed by command number, which the menus, the
 * toolbar and the state rules share. The menu bar must be built before the toolbar, because the
 * toolbar only looks its actions up. A triggered action records its earlier mark and goes to
 * OnCommand, which handles exit, about, help and the dictionary ranges itself and passes the rest
 * to the view. UpdateCommands goes the other way, from freshly read state words to the enabling
 * and marks of the actions. The dictionary submenus are filled later and can be rebuilt.
 */
#include "addinsetup/window/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <vector>

#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/window/addin_setup_view.h"
#include "addinsetup/window/command_rules.h"
#include "addinsetup/window/toolbar_images.h"
#include "addinsetup/window/window_tables.h"
#include "clientbase/qt/session_end.h"
#include "clientbase/qt/window_utilities.h"
#include "examples/applet/help_files.h"

namespace mv::addinsetup {

namespace {

constexpr UINT kHelpContents = 0x3;

// The help file of each help command of the view.
struct HelpCommand {
    int command;
    const char* file;
    UINT helpCommand;
};
constexpr HelpCommand kHelpCommands[] = {
    {ID_HELP_FINDER, "PiloAddinSetup.hlp", applet::HELP_FINDER},
    {32836, "TQWEBCONTROLER.HLP", kHelpContents},
    {32837, "TQMAILCONFIGURE.HLP", kHelpContents},
    {32839, "TransPref.HLP", kHelpContents},
};

QString MenuText(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// With a 400 by 450 frame on a 1024 by 768 screen, an unset value centres it at (312, 159). One
// unset value is enough to drop the other. With a work area of 1024 by 740, a stored 900 for x
// becomes 724 and a stored 600 for y becomes 440.
QPoint PlaceFrame(int x, int y, const QSize& size, const QRect& workArea, const QRect& screen) {
    if (x == kPositionUnset || y == kPositionUnset) {
        return QPoint(screen.x() + (screen.width() - size.width()) / 2,
                      screen.y() + (screen.height() - size.height()) / 2);
    }
    QRect area = workArea;
    // RestoreWindowPosition passes an empty rectangle when there is no screen. The corners here
    // are inclusive, so this stands for 800 by 600.
    if (!area.isValid()) area = QRect(QPoint(0, 0), QPoint(799, 599));
    // QRect::right() is one less than x plus width, so the edges are summed by hand.
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    if (x < area.x()) x = 0;
    else if (x > right - 300) x = right - 300;
    if (y < area.y()) y = 0;
    else if (y > bottom - 300) y = bottom - 300;
    return QPoint(x, y);
}

CMainFrame::CMainFrame(AddinSetupCommands& commands, int productType, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      commands_(commands),
      toolBarResource_(productType == 1 ? 129 : 130) {
    setObjectName(QStringLiteral("PiloAddinSetupFrame"));
    setWindowTitle(QString::fromUtf8(WindowString(57346)));
    BuildMenuBar();
    BuildToolBar();
    // The prompt pane and the keyboard indicators.
    statusBar()->showMessage(QString());
    for (const char* indicator : {"CAP", "NUM"}) {
        auto* label = new QLabel(QString::fromLatin1(indicator), this);
        label->setEnabled(false);
        statusBar()->addPermanentWidget(label);
    }
    // The view takes the frame as its parent, so Qt owns it and the pointer here only borrows.
    view_ = new CPiloAddinSetupView(commands_, this, this);
    setCentralWidget(view_);
    adjustSize();
    // The hint covers the menu, toolbar, status bar and view, so all of them must be in place
    // before the size is frozen.
    setFixedSize(sizeHint());
    // The position saved and the document let go, the program ends with the session.
    sessionEnd_ = std::make_unique<client::SessionEndWatcher>([this] {
        const bool agreed = QueryEndSession();
        // Queued, so that the answer is returned to the session watcher before the event loop is
        // told to stop.
        if (agreed) QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return agreed;
    });
}

CMainFrame::~CMainFrame() {
    // Qt deletes the child view only in the base destructor, after this class's members are gone.
    // The view is told here, while the action map and the menus still exist.
    if (view_) view_->OnDestroy();
}

// The frame owns the action. A number without a row in the command table gets no prompt and stays
// uncheckable, and UpdateCommands never touches it.
QAction* CMainFrame::MakeAction(int command, const QString& text) {
    auto* action = new QAction(text, this);
    client::SetCommandId(action, command);
    if (const WindowCommandRow* row = FindCommandRow(command)) {
        action->setStatusTip(QString::fromUtf8(row->prompt));
        action->setToolTip(QString::fromUtf8(row->prompt));
        if (row->rule == CommandRule::kAppToggle || row->rule == CommandRule::kBrowserFirst ||
            row->rule == CommandRule::kBrowserSecond) {
            action->setCheckable(true);
        }
    }
    connect(action, &QAction::triggered, this, [this, action, command](bool checked) {
        // The mark before the click (a checkable action has turned it over already).
        action->setProperty("mvWasChecked", action->isCheckable() ? !checked : false);
        // The earlier mark must be stored before this call, since the command runs inside it and
        // can no longer tell the old mark from the action itself.
        OnCommand(command);
    });
    // A later action with the same number would replace this one in the map, and Action() would
    // then find only the newer.
    actions_[command] = action;
    return action;
}

// Walks a flat table in which each row carries its depth. Command -1 opens a popup, 0 is a
// separator and any other number is an item. A popup row must come before the rows one level
// deeper.
void CMainFrame::BuildMenuBar() {
    std::vector<QMenu*> open;  // the popups by depth
    int barPosition = 0;
    for (int i = 0; i < kWindowMenuRowCount; ++i) {
        const WindowMenuRow& row = kWindowMenuRows[i];
        const QString text = MenuText(row.text);
        // Cutting the stack to the row's depth leaves the parent last. After a row of depth 2, a
        // row of depth 1 cuts it to one entry, the bar popup.
        open.resize(static_cast<std::size_t>(row.depth));
        QMenu* owner = row.depth == 0 ? nullptr : open.back();
        if (row.command == -1) {
            QMenu* popup = owner ? owner->addMenu(text) : menuBar()->addMenu(text);
            // Submenus are connected too, and each refresh covers every action, whichever popup is
            // opened.
            connect(popup, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
            if (!owner) barPopups_[barPosition++] = popup;
            // The two dictionary submenus are recognised by how their text starts, so a change to
            // these labels in the table has to be made here as well.
            if (text.startsWith(QString::fromUtf8("英語を"))) englishMenu_ = popup;
            if (text.startsWith(QString::fromUtf8("日本語を"))) japaneseMenu_ = popup;
            open.push_back(popup);
        } else if (row.command == 0) {
            owner->addSeparator();
        } else {
            QString itemText = text;
            const int tab = itemText.indexOf(QLatin1Char('\t'));
            // The part after the tab is only the printed key. The F1 key itself is bound below.
            if (tab >= 0) itemText = itemText.left(tab);
            QAction* action = MakeAction(row.command, itemText);
            if (row.command == ID_HELP_FINDER) action->setShortcut(QKeySequence(Qt::Key_F1));
            owner->addAction(action);
        }
    }
    // The commands without a menu item (the toolbar, buttons and the document's table).
    for (int i = 0; i < kWindowCommandRowCount; ++i) {
        const int command = kWindowCommandRows[i].command;
        // The toolbar needs these actions as well. The lookup keeps an action already made for a
        // menu from being replaced.
        if (!actions_.count(command)) MakeAction(command, QString::fromUtf8(kWindowCommandRows[i].prompt));
    }
    // front() needs a first item, so the table must give each dictionary submenu at least one row.
    if (englishMenu_) englishMenu_->actions().front()->setCheckable(true);
    if (japaneseMenu_) japaneseMenu_->actions().front()->setCheckable(true);
}

void CMainFrame::BuildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("toolbar%1").arg(toolBarResource_));
    toolBar_->setObjectName(QStringLiteral("toolbar%1").arg(toolBarResource_));
    toolBar_->setIconSize(QSize(16, 15));
    toolBar_->setMovable(true);
    for (int i = 0; i < kWindowToolbarCommandCount; ++i) {
        const int command = kWindowToolbarCommands[i];
        if (command == 0) {
            toolBar_->addSeparator();
            continue;
        }
        // This is the same object the menu uses, so one update changes both places. Every toolbar
        // number must have a menu row or a command row, since the result is used unchecked.
        QAction* action = Action(command);
        action->setIcon(ToolbarImage(toolBarResource_, command));
        toolBar_->addAction(action);
    }
}

QAction* CMainFrame::Action(int command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

QMenu* CMainFrame::BarPopup(int position) const {
    const auto found = barPopups_.find(position);
    return found == barPopups_.end() ? nullptr : found->second;
}

void CMainFrame::UpdateCommands() {
    // The words are read once, so all actions are judged from the same moment.
    const WindowStateWords words = WindowStateWords::Read(commands_);
    for (int i = 0; i < kWindowCommandRowCount; ++i) {
        const WindowCommandRow& row = kWindowCommandRows[i];
        // The marks of these two follow the chosen dictionary and are set by CheckDictionaryItem,
        // so the state rules must leave them alone.
        if (row.command == kEnglishDictionaryFirst || row.command == kJapaneseDictionaryFirst) continue;
        QAction* action = Action(row.command);
        if (!action) continue;
        const CommandState state = EvaluateCommand(row, words);
        action->setEnabled(state.enabled);
        // This raises toggled but not triggered, so refreshing a mark runs no command.
        if (action->isCheckable()) action->setChecked(state.checked);
    }
}

// Works by position, separators included, so it depends on the order of the menu table. It only
// disables. Items with a command row are set again by UpdateCommands, but a submenu's own entry
// has none and stays gray.
void CMainFrame::GrayUnavailableMenus() {
    QMenu* settings = BarPopup(1);
    QMenu* addins = BarPopup(2);
    auto gray = [](QMenu* popup, int position) {
        if (!popup) return;
        const QList<QAction*> items = popup->actions();
        if (position < items.size()) items[position]->setEnabled(false);
    };
    if (commands_.GetWebTranslationState() == 0) gray(settings, 0);
    if (commands_.GetMailTranslationState() == 0) gray(settings, 1);
    if (commands_.IsPrefsEditorPresent() == 0) gray(settings, 2);
    if (commands_.GetBrowserExtrasState() == 0) gray(settings, 3);
    if (commands_.IsSpeechAgentPresent() == 0) gray(settings, 6);
    for (int row = 0; row < kApplicationRows; ++row) {
        const DWORD status = commands_.GetApplicationStatus(row);
        // A status of 4 grays an ordinary row, where bits 1 and 2 count, but not the kTaroRow one,
        // where any nonzero status will do.
        if (row == kTaroRow ? status == 0 : (status & 3) == 0) gray(addins, row);
    }
}

void CMainFrame::RestoreWindowPosition() {
    // A value never stored reads as unset, which makes PlaceFrame centre the frame.
    const int x = GetProfileInt(kWindowPositionSection, "StartX", kPositionUnset);
    const int y = GetProfileInt(kWindowPositionSection, "StartY", kPositionUnset);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    const QRect whole = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    move(PlaceFrame(x, y, frameGeometry().size(), work, whole));
}

void CMainFrame::SaveWindowPosition() {
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : frameGeometry();
    const bool known = normal.isValid();
    // An unknown position is stored as -1, not as unset. With a work area starting at 0,
    // PlaceFrame turns it into 0 instead of centring.
    WriteProfileInt(kWindowPositionSection, "StartX", known ? normal.x() : -1);
    WriteProfileInt(kWindowPositionSection, "StartY", known ? normal.y() : -1);
}

void CMainFrame::BuildDictionaryMenus(DictionaryTable& table) {
    for (QMenu* menu : {englishMenu_, japaneseMenu_}) {
        if (!menu) return;
        const QList<QAction*> items = menu->actions();
        // Position 0 belongs to the menu table and stays. The rest come from an earlier call.
        for (int i = 1; i < items.size(); ++i) {
            menu->removeAction(items[i]);
            // The map entry goes before the action does, so that Action() cannot return a deleted
            // object.
            actions_.erase(client::CommandId(items[i]));
            items[i]->deleteLater();
        }
    }
    QMenu* popup = BarPopup(3);
    // Without the viewer the table is not read, and the submenus keep just their first item.
    if (IsLocalServerPresent(std::string(kDictionaryViewerProgID)) != 1) {
        if (popup && popup->actions().size() >= 2) {
            popup->actions()[0]->setEnabled(false);
            popup->actions()[1]->setEnabled(false);
        }
        return;
    }
    ReadDictionaryTable(table);
    for (std::size_t k = 0; k < table.entries.size(); ++k) {
        const QString text = QString::fromStdString(DictionaryMenuText(table.entries[k], static_cast<int>(k)));
        for (const bool english : {true, false}) {
            // Entry 0 becomes 33001 and 33201, at position 1 of its submenu. Index 127 gives
            // 33128, the last English number OnCommand accepts.
            const int command = (english ? kEnglishDictionaryFirst : kJapaneseDictionaryFirst) + 1 + static_cast<int>(k);
            QAction* action = MakeAction(command, text);
            action->setCheckable(true);
            (english ? englishMenu_ : japaneseMenu_)->addAction(action);
        }
    }
    // Choices count entries from 0 while positions have the fixed item first, so choice 2 marks
    // position 3 and -1 would mark the fixed item.
    CheckDictionaryItem(true, ReadEnglishChoice(table) + 1);
    CheckDictionaryItem(false, ReadJapaneseChoice(table) + 1);
}

// A position outside the menu clears every mark.
void CMainFrame::CheckDictionaryItem(bool english, int k) {
    QMenu* menu = english ? englishMenu_ : japaneseMenu_;
    if (!menu) return;
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i) {
        items[i]->setCheckable(true);
        items[i]->setChecked(i == k);
    }
}

void CMainFrame::OnCommand(int command) {
    if (command == ID_APP_EXIT) {
        // Goes through closeEvent, so the position is saved and the close handler runs here too.
        close();
        return;
    }
    if (command == ID_APP_ABOUT) {
        commands_.ShowAboutBox();
        return;
    }
    for (const HelpCommand& help : kHelpCommands) {
        if (help.command == command) {
            applet::OpenHelpFile(nullptr, help.file, true, nullptr, help.helpCommand);
            return;
        }
    }
    // Offset 0 is the fixed first item, so 33000 reaches the view as 0 and 33005 as 5.
    if (command >= kEnglishDictionaryFirst && command <= kEnglishDictionaryFirst + 128) {
        view_->OnDictionaryMenu(true, command - kEnglishDictionaryFirst);
        return;
    }
    if (command >= kJapaneseDictionaryFirst && command <= kJapaneseDictionaryFirst + 128) {
        view_->OnDictionaryMenu(false, command - kJapaneseDictionaryFirst);
        return;
    }
    // The marks stay as the command left them until the next update.
    view_->OnCommand(command);
}

// Never refuses, and leaves the window open. The watcher's callback is what asks the program to
// quit.
bool CMainFrame::QueryEndSession() {
    SaveWindowPosition();
    commands_.ReleaseResources();
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    SaveWindowPosition();
    event->accept();
    // Runs after the event is accepted, so the handler cannot keep the window open by way of the
    // event.
    if (closeHandler_) closeHandler_();
}

}  // namespace mv::addinsetup
