/*
 * Builds the main window around one document and carries out its commands. Menus, accelerators,
 * toolbar buttons and the context menu hand a number to OnCommand, which handles a few directly,
 * tests the rest against IsCommandEnabled, and then acts itself or passes them to the main view or
 * the text pane that last had the focus. The views are created early but stay blank until
 * ID_INITIALIZE fills them. Apart from the info area, the arrangement in layout_ holds for the
 * whole run; other layout choices are kept aside for the next start and written once, at close or
 * at the session's end.
 */
#include "examples/browser/program/browser_main_frame.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>

#include "examples/applet/applet_reporter.h"
#include "examples/applet/help_files.h"
#include "examples/applet/qt/input_refresh.h"
#include "examples/applet/qt/key_locks.h"
#include "examples/applet/registry_helpers.h"
#include "examples/browser/example_browser_app.h"
#include "examples/browser/program/about_dialog.h"
#include "examples/browser/program/browser_tool_bar.h"
#include "examples/browser/program/split_wnd.h"
#include "examples/browser/view/browser_strings.h"
#include "examples/browser/view/example_clipboard.h"
#include "examples/browser/view/main_view.h"
#include "examples/browser/view/sub_view.h"
#include "platform/com/bstr.h"

namespace mv::examples {

namespace {

constexpr char kBrowserHelpFile[] = "PILOEXAMPLEBROWSER.HLP";

// These commands go to whichever view is active, pane or main view. IsCommandEnabled and OnCommand
// both ask here, so a command added to the list is tested and run against the same view.
bool IsEditCommand(UINT command) {
    switch (command) {
        case CMainView::kCommandCut:
        case CMainView::kCommandCopy:
        case CMainView::kCommandPaste:
        case CMainView::kCommandClear:
        case CMainView::kCommandSelectAll:
        case CMainView::kCommandUndo: return true;
        default: return false;
    }
}

// The status-line prompt of a command: its string up to the line break.
QString StatusPrompt(UINT command) {
    // With a line break at index 8 the prompt is the first 8 characters. Without a break indexOf
    // returns -1 and the whole string is the prompt.
    const QString text = BrowserString(command);
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

}  // namespace

BrowserMainFrame::BrowserMainFrame(CPiloExampleBrowserApp& app)
    : app_(app), document_(std::make_unique<CPiloExampleBrowserDoc>()) {
    setWindowTitle(BrowserString(145));
    // The document starts with the frame: engine, callbacks, view state and bookmarks.
    document_->Initialize(applet::ReadProductType());

    // The order from here on matters: PlaceWindow reads layout_, CreateClientArea divides the size
    // PlaceWindow has set, and BuildMenus reads the toolbar's state for its checks, so CreateBars
    // has to come before it.
    layout_ = LoadBrowserFrameLayout(applet::ReadProductType());
    // The choices for the next start begin equal to this run's layout, so a run without any layout
    // command writes the same choices back.
    nextStacked_ = layout_.stacked;
    nextEnglish_ = layout_.englishPane;
    nextMemo_ = layout_.memoPane;
    PlaceWindow();
    CreateClientArea();

    CreateBars();
    BuildMenus();
    // The session's end writes the state as a close would.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { SaveWindowState(); });
    // When the focus leaves the application, now is null, and when it goes to a menu or the
    // toolbar no view contains it. Either way activeView_ keeps its last value, so a command
    // picked from a menu still reaches the view the user was working in.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* view : std::initializer_list<QWidget*>{mainView_, japanesePane_, englishPane_, memoPane_})
            if (now && view && view->isAncestorOf(now)) activeView_ = view;
    });
}

void BrowserMainFrame::PlaceWindow() {
    const QRect area = screen()->availableGeometry();
    // Right and bottom lie one past the last pixel. QRect::right() is left + width - 1, which for
    // an area 1920 wide at 0 would give 1919; adding the width gives 1920, so the plain
    // differences used for resize below are true sizes.
    const applet::FrameRect work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    // The school edition always opens where a first start would.
    const bool school = applet::ReadProductType() == 1;
    const applet::FrameRect rect =
        PlaceBrowserWindow(work, layout_.stacked, school ? std::nullopt : ReadBrowserWindowPos(layout_.stacked));
    // For a top-level window move places the outer frame, title bar included, while resize sets
    // the area inside it. SaveWindowState stores the same pair, a frame corner with an inner size.
    move(rect.left, rect.top);
    resize(rect.right - rect.left, rect.bottom - rect.top);
    // The longer minimum side follows the direction in which the window is divided: 400 high when
    // stacked, 400 wide when side by side.
    setMinimumSize(layout_.stacked ? QSize(300, 400) : QSize(400, 300));
    setMaximumSize(work.right, work.bottom);
}

void BrowserMainFrame::CreateBars() {
    toolBar_ = new CBrowserToolBar(this);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    // The buttons are loaded and the labels turned on before the stored state is restored, so
    // these defaults do not overwrite what RestoreBarState brings back.
    toolBar_->LoadBrowserToolBar(app_.SpeechAgent() != nullptr);
    toolBar_->SetShowLabel(true);
    toolBar_->RestoreBarState(kBrowserToolBarStateKey);
    connect(toolBar_, &QToolBar::actionTriggered, this, [this](QAction* action) {
        // An action without data has no command number; toUInt would turn it into command 0.
        if (action->data().isValid()) OnCommand(action->data().toUInt());
    });
    // The status bar: prompts, then caps lock and num lock.
    applet::AddLockIndicators(statusBar(), locks_);
    UpdateLockIndicators();
    // The buttons and the indicators follow the state after each input, as
    // the menus do before they show.
    new applet::InputRefresh(
        [this] {
            UpdateLockIndicators();
            for (QAction* action : toolBar_->actions())
                if (!action->isSeparator()) action->setEnabled(ToolBarCommandEnabled(action->data().toUInt()));
        },
        this);
}

bool BrowserMainFrame::ToolBarCommandEnabled(UINT command) const {
    switch (command) {
        // Without reading the example on every idle turn.
        case kCommandCopyJapanese:
        case kCommandCopyEnglish:
        case kCommandCopyBoth: {
            // The kind of the selected record is enough here, whereas IsCommandEnabled fetches
            // both texts. A button may therefore be enabled although the texts cannot be had;
            // OnCommand makes the full test before it copies, so such a click does nothing.
            const ExampleTreeItem* selected = document_->Selection().record;
            return mainView_ && selected && selected->kind == TreeItemKind::kExample;
        }
        default: return IsCommandEnabled(command);
    }
}

void BrowserMainFrame::UpdateLockIndicators() {
    applet::UpdateLockIndicators(locks_);
}

void BrowserMainFrame::CreateClientArea() {
    const bool stacked = layout_.stacked;
    // The local variable keeps the derived type for SetMinimumSizes below; mainSplit_ is a plain
    // QSplitter.
    auto* mainSplit = new CMainSplitWnd(stacked ? Qt::Vertical : Qt::Horizontal, this);
    mainSplit_ = mainSplit;
    mainView_ = new CMainView(*document_, mainSplit_);
    mainView_->SetContextMenuHandler([this](const QPoint& point) { ShowContextMenu(point); });
    mainSplit_->addWidget(mainView_);

    // The text area: the Japanese pane alone, or a column of it and the
    // English and memo panes that were chosen.
    QWidget* textArea = nullptr;
    if (!layout_.englishPane && !layout_.memoPane) {
        japanesePane_ = new CJpnView(*document_, mainSplit_);
        textArea = japanesePane_;
        if (stacked) mainSplit->SetMinimumSizes(120, 120);
    } else {
        textSplit_ = new CSubSplitWnd(mainSplit_);
        japanesePane_ = new CJpnView(*document_, textSplit_);
        textSplit_->addWidget(japanesePane_);
        // One height for each pane, in the order the panes are added. Stacked with the default
        // sizes and both extra panes, the list becomes 120, 80, 1. The memo pane's height is not
        // among the settings, so it starts from a nominal 1.
        QList<int> heights{stacked ? layout_.japaneseHeightV : layout_.japaneseHeightH};
        if (layout_.englishPane) {
            englishPane_ = new CEngView(*document_, textSplit_);
            textSplit_->addWidget(englishPane_);
            heights.push_back(stacked ? layout_.englishHeightV : layout_.englishHeightH);
        }
        if (layout_.memoPane) {
            memoPane_ = new CMemoView(*document_, textSplit_);
            textSplit_->addWidget(memoPane_);
            heights.push_back(1);
        }
        textSplit_->setSizes(heights);
        // The last pane, whichever it is, gets the stretch factor and takes up the height the
        // others leave, also when the window grows.
        textSplit_->setStretchFactor(textSplit_->count() - 1, 1);
        textArea = textSplit_;
    }
    mainSplit_->addWidget(textArea);
    mainSplit_->setStretchFactor(1, 1);
    const int mainSize = stacked ? layout_.mainHeight : layout_.mainWidth;
    const int whole = stacked ? height() : width();
    // The main view gets its stored size and the text area the rest: 300 out of a height of 700
    // leaves 400. When the stored size reaches or exceeds the window's, the rest would be 0 or
    // negative; it is held at 1 because QSplitter hides a widget of size 0.
    mainSplit_->setSizes({mainSize, std::max(whole - mainSize, 1)});
    setCentralWidget(mainSplit_);
    // The views stay empty and unpainted until ID_INITIALIZE.
    for (QWidget* view : std::initializer_list<QWidget*>{mainView_, japanesePane_, englishPane_, memoPane_})
        if (view) view->setUpdatesEnabled(false);
}

BrowserMainFrame::~BrowserMainFrame() {
    // The views write their state and let go of the document before the
    // document ends.
    QSplitter* client = mainSplit_;
    // The pointers are cleared before the views go. Deleting a focused widget can move the focus,
    // and the focusChanged handler would then call into views already being destroyed; with null
    // pointers it skips them.
    mainSplit_ = textSplit_ = nullptr;
    mainView_ = nullptr;
    japanesePane_ = nullptr;
    englishPane_ = nullptr;
    memoPane_ = nullptr;
    activeView_ = nullptr;
    // Left to Qt, the splitter would be deleted in the base class destructor, after document_ and
    // the other members are gone, while the views were built on a reference to that document.
    // Hence the explicit delete first and Close after it.
    delete client;
    document_->Close();
}

// Makes a menu item that sends its command to OnCommand, and records it in actions_, where
// UpdateMenu, UpdateChecks and the accelerator table look it up. A command added twice would leave
// just the later item in the map. Qt shows the part of the text after a tab as the key, but that
// alone binds no key.
QAction* BrowserMainFrame::AddCommand(QMenu* menu, const char* text, UINT command, const QKeySequence& key) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    if (!key.isEmpty()) action->setShortcut(key);
    action->setStatusTip(StatusPrompt(command));
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    actions_[command] = action;
    return action;
}

void BrowserMainFrame::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QString::fromUtf8("ファイル(&F)"));
    AddCommand(file, "終了(&X)", kCommandExit);

    QMenu* edit = menuBar()->addMenu(QString::fromUtf8("編集(&E)"));
    AddCommand(edit, "切り取り(&T)\tCtrl+X", CMainView::kCommandCut);
    AddCommand(edit, "コピー(&C)\tCtrl+C", CMainView::kCommandCopy);
    AddCommand(edit, "貼り付け(&P)\tCtrl+V", CMainView::kCommandPaste);
    AddCommand(edit, "削除(&D)\tDel", CMainView::kCommandClear);
    AddCommand(edit, "すべて選択(&L)\tCtrl+A", CMainView::kCommandSelectAll);
    edit->addSeparator();
    AddCommand(edit, "和文コピー(&J)", kCommandCopyJapanese);
    AddCommand(edit, "英文コピー(&E)", kCommandCopyEnglish);
    AddCommand(edit, "和英文コピー(&B)", kCommandCopyBoth);

    QMenu* view = menuBar()->addMenu(QString::fromUtf8("表示(&V)"));
    QMenu* bar = view->addMenu(QString::fromUtf8("ツールバー(&T)"));
    AddCommand(bar, "表示する(T) ", kCommandViewToolBar)->setCheckable(true);
    AddCommand(bar, "ボタンの文字を表示する(&B)", kCommandToolBarLabels)->setCheckable(true);
    AddCommand(bar, "ボタンのカスタマイズ(E)...", kCommandToolBarCustomize);
    QAction* status = view->addAction(QString::fromUtf8("ステータスバー(&S)"));
    status->setCheckable(true);
    status->setChecked(true);
    // This item works on the status bar directly and is not in actions_, so UpdateMenu leaves it
    // alone and OnCommand never sees it.
    connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    view->addSeparator();
    AddCommand(view, "しおり一覧(&H)...", kCommandBookmarkList);
    AddCommand(view, "メモ一覧(&M)...", kCommandMemoList);
    view->addSeparator();
    QMenu* fonts = view->addMenu(QString::fromUtf8("フォントの変更(&F)"));
    AddCommand(fonts, "和文ウィンドウ(&J)...", kCommandFontJapanese);
    AddCommand(fonts, "英文ウィンドウ(&E)...", kCommandFontEnglish);
    AddCommand(fonts, "メモウィンドウ(&M)...", kCommandFontMemo);

    QMenu* layout = menuBar()->addMenu(QString::fromUtf8("レイアウト(&W)"));
    AddCommand(layout, "情報ウィンドウの表示", kCommandInfoArea)->setCheckable(true);
    layout->addSeparator();
    AddCommand(layout, "英文ウィンドウの表示(&E)", kCommandEnglishPane)->setCheckable(true);
    AddCommand(layout, "メモウィンドウの表示(&M)", kCommandMemoPane)->setCheckable(true);
    layout->addSeparator();
    AddCommand(layout, "上下に配置(&V)", kCommandStacked);
    AddCommand(layout, "左右に配置(&H)", kCommandSideBySide);
    UpdateChecks();

    QMenu* examples = menuBar()->addMenu(QString::fromUtf8("例文(&R)"));
    QMenu* create = examples->addMenu(QString::fromUtf8("新規作成(&N)"));
    AddCommand(create, "例文の作成(&R)", CMainView::kCommandCreateExample);
    AddCommand(examples, "変更(&C)", CMainView::kCommandChangeExample);
    AddCommand(examples, "しおりへ追加(&S)", CMainView::kCommandAddBookmark);

    // Only with a speech agent.
    if (app_.SpeechAgent()) {
        QMenu* speech = menuBar()->addMenu(QString::fromUtf8("音声(&L)"));
        AddCommand(speech, "読み上げ(&V)", CMainView::kCommandReadAloud);
        AddCommand(speech, "中止(&K)", kCommandSpeechStop);
        AddCommand(speech, "設定(&P)...", kCommandSpeechSettings);
    }

    QMenu* help = menuBar()->addMenu(QString::fromUtf8("ヘルプ(&H)"));
    AddCommand(help, "トピックの検索(&H)...\tF1", kCommandHelp, QKeySequence(Qt::Key_F1));
    AddCommand(help, "バージョン情報(&A)...", kCommandAbout);

    // The accelerator table; the menu texts show the keys.
    const struct {
        UINT command;
        QList<QKeySequence> keys;
    } accelerators[] = {
        {CMainView::kCommandSelectAll, {QKeySequence(Qt::CTRL | Qt::Key_A)}},
        {CMainView::kCommandCopy, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {CMainView::kCommandPaste, {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
        {CMainView::kCommandCut, {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {CMainView::kCommandClear, {QKeySequence(Qt::Key_Delete)}},
    };
    // The commands in the table must already have gone through AddCommand: operator[] would insert
    // a null action for a missing one, and the call would go through that null pointer.
    for (const auto& accelerator : accelerators) actions_[accelerator.command]->setShortcuts(accelerator.keys);
    // Undo has no menu item, so its action is added to the frame itself to make the keys work. It
    // is not in actions_ either, and Action returns null for it.
    QAction* undo = new QAction(this);
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    connect(undo, &QAction::triggered, this, [this] { OnCommand(CMainView::kCommandUndo); });
    addAction(undo);

    // findChildren searches recursively, so submenus such as the fonts menu, whose parent is
    // another menu, are connected too.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
        // Between showings every item stays usable from its keys: the
        // command tests its rule when it runs.
        connect(menu, &QMenu::aboutToHide, this, [menu] {
            for (QAction* action : menu->actions()) action->setEnabled(true);
        });
    }
}

// Just the items of the menu about to show are tested, since some rules read the document.
// Separators and submenu titles are not in actions_ and stay as they are.
void BrowserMainFrame::UpdateMenu(QMenu* menu) {
    for (const auto& [command, action] : actions_)
        if (menu->actions().contains(action)) action->setEnabled(IsCommandEnabled(command));
    UpdateChecks();
}

// Qt flips a checkable item by itself when it is clicked, so the checks are set again from the
// real state after a command as well as before a menu shows. setChecked does not emit triggered,
// so this does not run the commands. The five items and toolBar_ must exist before the first call.
void BrowserMainFrame::UpdateChecks() {
    actions_[kCommandInfoArea]->setChecked(layout_.showInfo);
    actions_[kCommandEnglishPane]->setChecked(nextEnglish_);
    actions_[kCommandMemoPane]->setChecked(nextMemo_);
    actions_[kCommandViewToolBar]->setChecked(toolBar_->isVisible());
    actions_[kCommandToolBarLabels]->setChecked(toolBar_->IsShowLabel());
}

// Builds a fresh menu on each call. Its actions are separate from those in actions_ and are not
// connected to OnCommand; the command number sits in their data for the caller to pass on.
QMenu* BrowserMainFrame::CreateContextMenu() {
    static constexpr struct {
        UINT command;
        const char* text;
    } kItems[] = {
        {CMainView::kCommandCut, "切り取り(&T)\tCtrl+X"},
        {CMainView::kCommandCopy, "コピー(&C)\tCtrl+C"},
        {CMainView::kCommandPaste, "貼り付け(&P)\tCtrl+V"},
        {CMainView::kCommandClear, "削除(&D)\tDel"},
        {0, nullptr},
        {kCommandCopyJapanese, "和文コピー(&J)"},
        {kCommandCopyEnglish, "英文コピー(&E)"},
        {kCommandCopyBoth, "和英文コピー(&B)"},
        {0, nullptr},
        {CMainView::kCommandCreateCategory, "カテゴリの追加(&C)"},
        {CMainView::kCommandCreateExample, "例文の追加(&R)"},
        {CMainView::kCommandChangeExample, "例文の変更(&M)"},
    };
    // The menu's commands act on the main view.
    if (mainView_) activeView_ = mainView_;
    auto* menu = new QMenu(this);
    for (const auto& item : kItems) {
        // A command of 0 marks a separator in the table.
        if (!item.command) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setData(item.command);
        action->setStatusTip(StatusPrompt(item.command));
        action->setEnabled(IsCommandEnabled(item.command));
    }
    return menu;
}

void BrowserMainFrame::ShowContextMenu(const QPoint& point) {
    // The menu is deleted when this function ends, after the chosen command has run, so chosen is
    // still valid when its data is read. exec returns null when the menu is dismissed without a
    // choice.
    const std::unique_ptr<QMenu> menu(CreateContextMenu());
    QAction* chosen = menu->exec(point);
    if (chosen) OnCommand(chosen->data().toUInt());
}

QAction* BrowserMainFrame::Action(UINT command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

// The cast is unchecked. It holds because activeView_ is only ever set to the main view or to one
// of the three text panes; a view of another kind added to the focus handler's list would break
// it.
CSubView* BrowserMainFrame::ActivePane() const {
    return activeView_ && activeView_ != mainView_ ? static_cast<CSubView*>(activeView_) : nullptr;
}

// The rule for menus and keys, and for the toolbar except its copy buttons. OnCommand relies on it
// as well: several of its cases use a pointer without a test because the command was refused here
// when that pointer is null.
bool BrowserMainFrame::IsCommandEnabled(UINT command) const {
    if (IsEditCommand(command)) {
        if (const CSubView* pane = ActivePane()) return pane->IsCommandEnabled(command);
        return activeView_ == mainView_ && mainView_ && mainView_->IsCommandEnabled(command);
    }
    switch (command) {
        case kCommandExit:
        case kCommandAbout:
        case kCommandInfoArea:
        case kCommandEnglishPane:
        case kCommandMemoPane:
        case kCommandViewToolBar:
        case kCommandToolBarLabels:
        case kCommandToolBarCustomize:
        case ID_BROWSER_TOOLBAR_RESET:
        case ID_BROWSER_TOOLBAR_SHOW_LABEL_MENU:
        case ID_BROWSER_TOOLBAR_CUSTOMIZE_MENU:
        case kCommandSpeechStop:
        case kCommandSpeechSettings:
        case kCommandHelp: return true;
        case CMainView::kCommandReadAloud:
            // A text pane needs a selection, because ReadAloud sends just the selected text.
            if (const CSubView* pane = ActivePane()) return pane->TextBox()->textCursor().hasSelection();
            return activeView_ == mainView_ && mainView_ && mainView_->IsCommandEnabled(command);
        // Compared with the choice for the next start, not with the present layout. After side by
        // side is picked in a stacked run, stacked becomes available and the choice can be taken
        // back before closing.
        case kCommandStacked: return !nextStacked_;
        case kCommandSideBySide: return nextStacked_;
        case kCommandFontJapanese: return japanesePane_ != nullptr;
        case kCommandFontEnglish: return englishPane_ != nullptr;
        case kCommandFontMemo: return memoPane_ != nullptr;
        case kCommandBookmarkList: return mainView_ && mainView_->IsInitialized() && document_->BookmarkCount() > 0;
        case kCommandMemoList: return mainView_ && mainView_->IsInitialized() && document_->MemoCount() > 0;
        case kCommandCopyJapanese:
        case kCommandCopyEnglish:
        case kCommandCopyBoth: {
            std::string japanese, english;
            return mainView_ && mainView_->GetSelectedExampleTexts(japanese, english);
        }
        default: return mainView_ && mainView_->IsCommandEnabled(command);
    }
}

// Runs in two stages. The commands in the first switch skip the enabling rule, since the
// application's own commands have none and exit has CanClose; the others must pass
// IsCommandEnabled first, because a shortcut can arrive while its menu item has not been updated.
void BrowserMainFrame::OnCommand(UINT command) {
    switch (command) {
        case ID_INITIALIZE:
            ++initializations_;
            InitializeViews();
            return;
        case ID_AUTOSEARCH:
            ++autoSearches_;
            // The text is fetched and recorded even when the main view is not yet initialized; in
            // that case no search is started.
            lastAutoSearch_ = app_.AutoSearchText();
            if (mainView_ && mainView_->IsInitialized()) mainView_->AutoSearch(lastAutoSearch_);
            return;
        case kCommandAbout: ShowAboutBox(); return;
        case kCommandHelp:
            if (!applet::OpenHelpFile(nullptr, kBrowserHelpFile, false, nullptr, applet::HELP_FINDER))
                applet::ShowAppletMessage(applet::kHelpShowFailed, BrowserString(145).toStdString(), applet::MB_OK);
            return;
        case kCommandExit:
            // The close is queued so that this command returns before the window goes. An event
            // from close() is not spontaneous, so closeEvent does not put the CanClose questions a
            // second time.
            if (CanClose()) QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
            return;
        default: break;
    }
    if (!IsCommandEnabled(command)) return;
    switch (command) {
        case kCommandBookmarkList: mainView_->ShowBookmarkList(); return;
        case kCommandMemoList: mainView_->ShowMemoList(); return;
        case kCommandCopyJapanese:
        case kCommandCopyEnglish:
        case kCommandCopyBoth: CopyExampleTexts(command); return;
        case kCommandFontJapanese: japanesePane_->ChangeFont(); return;
        case kCommandFontEnglish: englishPane_->ChangeFont(); return;
        case kCommandFontMemo: memoPane_->ChangeFont(); return;
        case kCommandViewToolBar:
            toolBar_->setVisible(!toolBar_->isVisible());
            UpdateChecks();
            return;
        case kCommandToolBarLabels:
        case ID_BROWSER_TOOLBAR_SHOW_LABEL_MENU:
            toolBar_->ToggleShowLabel();
            UpdateChecks();
            return;
        case kCommandToolBarCustomize:
        case ID_BROWSER_TOOLBAR_CUSTOMIZE_MENU: toolBar_->CustomizeCommand(); return;
        case ID_BROWSER_TOOLBAR_RESET: toolBar_->OnReset(); return;
        case CMainView::kCommandReadAloud: ReadAloud(); return;
        case kCommandSpeechStop:
        case kCommandSpeechSettings:
            // These two commands pass the enabling rule even without an agent; then nothing
            // happens.
            if (IAppletInterface* agent = app_.SpeechAgent())
                agent->Command(command == kCommandSpeechStop ? kSpeakStop : kSpeakSettings, nullptr);
            return;
        case kCommandInfoArea:
            // The one layout choice that takes effect at once. The Japanese pane exists in both
            // arrangements, so it needs no null test.
            layout_.showInfo = !layout_.showInfo;
            japanesePane_->ShowInfo(layout_.showInfo);
            UpdateChecks();
            return;
        case kCommandStacked:
        case kCommandSideBySide:
            nextStacked_ = command == kCommandStacked;
            TellChoiceForNextStart();
            return;
        case kCommandEnglishPane:
            nextEnglish_ = !layout_.englishPane;
            TellChoiceForNextStart();
            return;
        case kCommandMemoPane:
            nextMemo_ = !layout_.memoPane;
            TellChoiceForNextStart();
            return;
        default: break;
    }
    if (IsEditCommand(command)) {
        // An edit command gets this far only if the active view accepted it in IsCommandEnabled.
        // Without an active pane that view is the main view, so mainView_ is not null here.
        if (CSubView* pane = ActivePane())
            pane->OnCommand(command);
        else
            mainView_->OnCommand(command);
        return;
    }
    if (mainView_) mainView_->OnCommand(command);
}

void BrowserMainFrame::ReadAloud() {
    IAppletInterface* agent = app_.SpeechAgent();
    CSubView* pane = ActivePane();
    // With the main view active there is nothing to read.
    if (!agent || !pane) return;
    // Any reading still under way is stopped before the new text is sent.
    agent->Command(kSpeakStop, nullptr);
    QString text = pane->TextBox()->textCursor().selectedText();
    // QTextCursor::selectedText separates paragraphs with U+2029 instead of line feeds, so these
    // are turned into ordinary line breaks for the agent.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    Bstr selection{std::u16string_view(text.toStdU16String())};
    agent->Command(kSpeakText, selection.Get());
}

// Fills the views that CreateClientArea left blank. A repeated ID_INITIALIZE is still counted in
// OnCommand but ends at the first line once the main view is initialized. The panes are set up and
// painting is turned on before LoadData, so they are ready when the data arrives.
void BrowserMainFrame::InitializeViews() {
    if (mainView_->IsInitialized()) return;
    mainView_->InitView(mainView_->width(), mainView_->height());
    const struct {
        CSubView* pane;
        const char* fontSection;
    } panes[] = {{japanesePane_, "FontJpn"}, {englishPane_, "FontEng"}, {memoPane_, "FontMemo"}};
    for (const auto& [pane, section] : panes)
        if (pane) pane->InitPane(pane->width(), pane->height(), section);
    mainView_->setUpdatesEnabled(true);
    japanesePane_->ShowInfo(layout_.showInfo);
    // Without an English pane the Japanese one switches languages itself.
    japanesePane_->ShowLanguageButtons(!englishPane_, true);
    for (const auto& [pane, section] : panes)
        if (pane) pane->setUpdatesEnabled(true);
    update();
    mainView_->LoadData();
    // Edit commands go to the main view from the start, before any control has had the focus.
    activeView_ = mainView_;
}

bool BrowserMainFrame::CanClose() {
    // A search pumps messages while it runs: the window stays until it ends.
    if (document_->IsSearching()) return false;
    const std::string caption = BrowserString(145).toStdString();
    // The busy test comes before the question about a pending edit, so the user is not asked to
    // drop an edit while the editor cannot be closed anyway.
    if (document_->IsEditorBusy()) {
        applet::ShowAppletMessage(BrowserString(10019).toStdString(), caption, applet::MB_OK | applet::MB_ICONWARNING);
        return false;
    }
    if (document_->IsEditorDirty())
        return applet::ShowAppletMessage(BrowserString(10010).toStdString(), caption,
                                         applet::MB_YESNO | applet::MB_ICONQUESTION) == applet::IDYES;
    return true;
}

void BrowserMainFrame::CopyExampleTexts(UINT command) {
    std::string japanese, english;
    if (!mainView_->GetSelectedExampleTexts(japanese, english)) return;
    // Both texts are fetched, then the unwanted one is emptied: the Japanese command leaves
    // english empty, the English one leaves japanese empty, and the command for both clears
    // neither.
    if (command == kCommandCopyJapanese) english.clear();
    if (command == kCommandCopyEnglish) japanese.clear();
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(CreateExampleDataSource(japanese, english));
}

void BrowserMainFrame::TellChoiceForNextStart() {
    // The checks are set before the message box, so the menu already shows the new choice while
    // the box waits for an answer.
    UpdateChecks();
    applet::ShowAppletMessage(BrowserString(146).toStdString(), BrowserString(145).toStdString(),
                              applet::MB_OK | applet::MB_ICONINFORMATION);
}

void BrowserMainFrame::SaveWindowState() {
    // The session's end and a later close can both come here; the first call writes and the rest
    // return. A null main view means the destructor has begun and there are no sizes left to read.
    if (stateWritten_ || !mainView_) return;
    stateWritten_ = true;
    ++stateWrites_;
    BrowserFrameState state;
    state.stacked = layout_.stacked;
    // A maximized or minimized window stores the rectangle it would return to, so the next start
    // does not take the full screen or an icon for its normal size.
    QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    // The start moves the frame (title bar included) to the stored corner:
    // the corner stored is the frame's, or each start moves the window down.
    if (!isMaximized() && !isMinimized()) normal.moveTopLeft(frameGeometry().topLeft());
    // With the inner area at (100, 130), the frame's corner at (92, 100) and a size of 800 by 600,
    // this stores 92, 100, 892, 700. PlaceWindow then moves the frame to (92, 100) and resizes to
    // 800 by 600, the same place as before.
    state.rect = {normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    state.mainSize = layout_.stacked ? mainView_->height() : mainView_->width();
    state.japaneseHeight = japanesePane_->height();
    // Without an English pane the optional stays empty, so the height stored by an earlier run is
    // kept.
    if (englishPane_) state.englishHeight = englishPane_->height();
    state.nextStacked = nextStacked_;
    state.nextEnglishPane = nextEnglish_;
    state.nextMemoPane = nextMemo_;
    state.showInfo = layout_.showInfo;
    SaveBrowserFrameState(state);
    toolBar_->SaveBarState(kBrowserToolBarStateKey);
}

void BrowserMainFrame::ShowAboutBox() {
    CAboutDlg about(this);
    about.exec();
}

// Collects the focus controls in order, the main view's first and then those of the panes that
// exist, and steps one place from the current one. With no such control nothing changes.
void BrowserMainFrame::CycleFocus(bool backwards) {
    if (!mainView_) return;
    std::vector<QWidget*> windows = mainView_->CollectFocusWindows();
    for (CSubView* pane : std::initializer_list<CSubView*>{japanesePane_, englishPane_, memoPane_})
        if (pane) pane->AddFocusWindows(windows);
    if (windows.empty()) return;
    const QWidget* focus = QApplication::focusWidget();
    // The focus may be on a child inside a listed control, so an ancestor counts as a match too.
    const auto found = std::find_if(windows.begin(), windows.end(), [focus](const QWidget* window) {
        return focus && (window == focus || window->isAncestorOf(focus));
    });
    const auto count = static_cast<std::ptrdiff_t>(windows.size());
    std::ptrdiff_t next = backwards ? count - 1 : 0;
    // Stepping back adds count - 1 instead of subtracting 1, which keeps the value from going
    // negative before the remainder. With 5 controls, back from index 0 is (0 + 4) % 5 = 4 and
    // forward from index 4 is (4 + 1) % 5 = 0. If the focus is on none of them, forward starts at
    // the first and back at the last.
    if (found != windows.end()) next = ((found - windows.begin()) + (backwards ? count - 1 : 1)) % count;
    windows[static_cast<std::size_t>(next)]->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

// Returning true tells Qt that the key is dealt with, so its own tab order is not used in this
// window.
bool BrowserMainFrame::focusNextPrevChild(bool next) {
    CycleFocus(!next);
    return true;
}

void BrowserMainFrame::closeEvent(QCloseEvent* event) {
    // The user's close obeys the close rules; a close asked for by a client
    // (Quit) or by "終了" after its rules does not ask again.
    if (event->spontaneous() && !CanClose()) {
        event->ignore();
        return;
    }
    // The memo typed for the selected example is kept.
    if (memoPane_) memoPane_->SaveMemo(document_->Selection().record);
    // The state is written while the window is still shown and its views exist, before either way
    // of ending below.
    SaveWindowState();
    // While COM clients hold the application, closing hides it and hands
    // control back to them; the last release then ends it.
    if (app_.Locks() > 0) {
        // The event is ignored so that the window is only hidden and can still serve the clients.
        // The layout has been written by now, and SaveWindowState will not write it again in this
        // run.
        app_.SetUserControl(false);
        hide();
        event->ignore();
        return;
    }
    event->accept();
    // Closed by the user or by Quit with nothing holding it: the application ends.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

}  // namespace mv::examples
