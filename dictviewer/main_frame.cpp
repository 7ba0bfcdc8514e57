/*
 * Runs the viewer's window as a small command machine. Menu picks, drops and look-up requests are
 * posted as command numbers, and OnCommand handles them one by one from the event loop, setting
 * the pair or the waiting text before it posts the look-up that uses them. The busy flag gates
 * this path: look-up commands are dropped and closing is refused while it is set. The pair and the
 * window's placement are read from the settings in the constructor and written back once, at the
 * accepted close or at the latest in the destructor.
 */
#include "dictviewer/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/qt/beep.h"
#include "clientbase/qt/engine_chooser_controls.h"
#include "dictviewer/dictionary_view.h"
#include "dictviewer/engine_pairs.h"
#include "dictviewer/window_placement.h"
#include "interfaces/locator.h"
#include "platform/com/activation.h"
#include "platform/com/string_arrays.h"
#include "platform/com/variant.h"
#include "platform/win32/codepage.h"

namespace mv::dictviewer {

namespace {

constexpr char kEnginePairValue[] = "EnginePair";
constexpr char kPlacementValue[] = "WindowPlacement";
constexpr char16_t kLocatorProgId[] = u"TZTranslationEngineLocator.Locator";
constexpr char kEngineButtonTip[] = "翻訳方向の選択";

// One handler for the whole process, built on first use. It stays empty until
// SetApplicationCommands fills it, so it has to be tested before a call.
std::function<void(int)>& ApplicationCommands() {
    static std::function<void(int)> handler;
    return handler;
}

// HKEY_CURRENT_USER\Software\Merovance\TenzoMulti\<title>\MainFrame.
class MainFrameSettings : public client::PrefFile {
public:
    MainFrameSettings() { SetLocation("Merovance", kViewerTitle, "MainFrame"); }
};

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

client::ScreenRect WorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect area = screen->availableGeometry();
    // Right and bottom lie one past the last pixel, so that they minus left and top give the size;
    // QRect::right() would be one less. Without a screen the callers find no positive size and do
    // without the work area.
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

bool IsTrimmed(char16_t c) { return c == u' ' || c == u'\u3000' || c == u'\r' || c == u'\n'; }

}  // namespace

// ---------------------------------------------------------------- engine button

CMyEngineButton::CMyEngineButton(CMainFrame& frame, QWidget* parent) : QAbstractButton(parent), frame_(frame) {
    setObjectName("EngineButton");
    setFixedSize(28, 16);
    setToolTip(Text(kEngineButtonTip));
    setFocusPolicy(Qt::NoFocus);
}

void CMyEngineButton::SetEnginePairText(const std::string& pair) {
    // An unchanged pair needs neither a repaint nor a new picture look-up.
    if (pair == pair_) return;
    pair_ = pair;
    update();
    const QPixmap picture = client::LanguagePickerPicture(BitmapNameForPair(pair_));
    // Only the height follows the picture; the width stays at the 28 set in the constructor. A
    // pair without a picture keeps the height the button had.
    if (!picture.isNull()) setFixedHeight(picture.height());
}

void CMyEngineButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap picture = client::LanguagePickerPicture(BitmapNameForPair(pair_));
    if (!picture.isNull()) {
        painter.drawPixmap(0, 0, picture);
        return;
    }
    painter.fillRect(rect(), palette().button());
    painter.setFont(QApplication::font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, Text(ShortTextForPair(pair_)));
}

void CMyEngineButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The menu opens on the press itself, not on the release. The base class doesn't see a
        // left press, so the button never goes down or emits a click for it.
        frame_.ShowEnginePairMenu();
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

CMyStatusBar::CMyStatusBar(CMainFrame& frame, QWidget* parent) : QStatusBar(parent) {
    setObjectName("StatusBar");
    button_ = new CMyEngineButton(frame, this);
    addPermanentWidget(button_);
}

// ---------------------------------------------------------------- frame

void CMainFrame::SetApplicationCommands(std::function<void(int)> handler) { ApplicationCommands() = std::move(handler); }

client::ScreenRect CMainFrame::InitialRect() {
    std::string text;
    MainFrameSettings settings;
    if (!settings.ReadString(kPlacementValue, text)) return kDefaultWindowRect;
    const auto placement = ParseWindowPlacement(text);
    const client::ScreenRect area = WorkArea();
    // A placement that can't be parsed, or a missing screen to fit it to, counts the same as no
    // stored placement: the default rectangle is used.
    if (!placement || area.Width() <= 0 || area.Height() <= 0) return kDefaultWindowRect;
    return SavedWindowRect(*placement, area);
}

CMainFrame::CMainFrame() {
    setWindowTitle(Text(kViewerTitle));
    const client::ScreenRect rect = InitialRect();
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    const client::ScreenRect area = WorkArea();
    setMinimumSize(210, 100);
    if (area.Width() > 0 && area.Height() > 0) setMaximumSize(area.Width(), area.Height());

    std::string stored;
    MainFrameSettings settings;
    // The stored pair is taken without asking the engine locator. When nothing is stored, the
    // default pair of the member stays.
    if (settings.ReadString(kEnginePairValue, stored)) pair_ = stored;

    CreateMenus();
    statusBar_ = new CMyStatusBar(*this, this);
    setStatusBar(statusBar_);
    // Has to follow the reading of the stored pair, or the button would show the default one.
    statusBar_->Button()->SetEnginePairText(pair_);
    setAcceptDrops(true);
}

// Covers a frame that is destroyed without an accepted close; after one, the saved flag turns this
// into nothing.
CMainFrame::~CMainFrame() { SaveState(); }

// The flag counts only on the call that makes the view; later calls return the existing view
// whatever they pass. setCentralWidget makes the frame its owner.
CTZPopup2View* CMainFrame::CreateView(bool createControlNow) {
    if (!view_) {
        view_ = new CTZPopup2View(*this, createControlNow);
        setCentralWidget(view_);
    }
    return view_;
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(Text("ファイル(&F)"));
    file->addAction(Text("終了(&X)"), this, [this] { OnCommand(ID_APP_EXIT); });
    QMenu* view = menuBar()->addMenu(Text("表示(&V)"));
    QAction* bar = view->addAction(Text("ステータスバー(&S)"));
    bar->setCheckable(true);
    bar->setChecked(true);
    connect(bar, &QAction::toggled, this, [this](bool on) {
        if (statusBar_) statusBar_->setVisible(on);
    });
    QMenu* help = menuBar()->addMenu(Text("ヘルプ(&H)"));
    QAction* helpAction = help->addAction(Text("ヘルプ(&H)\tF1"), this, [this] { OnCommand(ID_HELP); });
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(helpAction);
    help->addSeparator();
    help->addAction(Text("バージョン情報(&A)..."), this, [this] { OnCommand(ID_APP_ABOUT); });
}

// Cuts from both ends until a character outside the trimmed set is met: " word \r\n" becomes
// "word", while blanks between words and tabs stay. Text made up of trimmed characters alone
// leaves begin equal to end and stores an empty string.
void CMainFrame::SetSourceText(const std::u16string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsTrimmed(text[begin])) ++begin;
    while (end > begin && IsTrimmed(text[end - 1])) --end;
    sourceText_ = text.substr(begin, end - begin);
}

// Asks the locator afresh on each call, and each failing step throws its HRESULT. Callers must
// catch it or pass it on, as SelectEnginePair does.
void CMainFrame::RefreshEnginePairs() {
    CLSID clsid{};
    HRESULT result = CLSIDFromProgID(kLocatorProgId, &clsid);
    if (FAILED(result)) throw result;
    ComPtr<ITranslationEngineLocator> locator;
    result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                              IID_ITranslationEngineLocator, locator.ReleaseAndGetVoidAddressOf());
    if (FAILED(result)) throw result;
    if (!locator) throw HRESULT{E_NOINTERFACE};
    Variant list;
    result = locator->LanguagePairs(0, &list);
    if (FAILED(result)) throw result;
    if ((V_VT(&list) & VT_ARRAY) == 0) throw HRESULT{E_INVALIDARG};
    std::vector<std::string> pairs;
    for (const std::u16string& pair : SafeArrayToStringVector(list)) pairs.push_back(ToNarrow(pair, CP_ACP));
    // The list is replaced only after the last step has succeeded, so a failure at any point
    // leaves the previous pairs in place.
    pairs_ = std::move(pairs);
}

bool CMainFrame::SelectEnginePair(const std::string& pair, bool validate) {
    std::string chosen = pair;
    if (validate) {
        // Both ways out without a pair, the exception and the false, come before the first change,
        // so the current pair and the button still agree afterwards.
        RefreshEnginePairs();
        const auto installed = ChooseEnginePair(pair, pairs_);
        if (!installed) return false;
        chosen = *installed;
    }
    SetCurrentEnginePair(chosen);
    statusBar_->Button()->SetEnginePairText(chosen);
    return true;
}

QMenu* CMainFrame::BuildEnginePairMenu() {
    try {
        RefreshEnginePairs();
    } catch (...) {
        return nullptr;
    }
    // The menu is a child of the frame and would otherwise pile up with each opening. The QPointer
    // is null if the menu is already gone, which makes the delete harmless.
    delete pairMenu_.data();
    pairMenu_ = new QMenu(this);
    pairMenu_->setObjectName("EnginePairMenu");
    // The position in the list is coded in the command number, so pairs beyond the reserved range
    // get no item; the number would otherwise run into other commands.
    for (std::size_t i = 0; i < pairs_.size() && ID_ENGINE_PAIR_FIRST + static_cast<int>(i) <= ID_ENGINE_PAIR_LAST;
         ++i) {
        const int command = ID_ENGINE_PAIR_FIRST + static_cast<int>(i);
        QAction* action = pairMenu_->addAction(Text(MenuItemTextOf(pairs_[i])));
        action->setCheckable(true);
        action->setChecked(pairs_[i] == pair_);
        action->setData(command);
        // The command is captured by value and posted, so the pair changes only after the menu's
        // own signal handling has returned.
        connect(action, &QAction::triggered, this, [this, command] { PostCommand(command); });
    }
    return pairMenu_;
}

void CMainFrame::ShowEnginePairMenu() {
    QMenu* menu = BuildEnginePairMenu();
    if (!menu) return;
    CMyEngineButton* button = statusBar_->Button();
    // popup returns at once; the choice arrives later as a posted command. The point is the
    // button's lower left corner in screen coordinates.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void CMainFrame::ActivateMainWindow() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

bool CMainFrame::IsCommandEnabled(int command) const {
    if (command == ID_LOOKUP || command == ID_LOOKUP_ALTERNATE) return !busy_;
    return true;
}

void CMainFrame::PostCommand(int command) {
    // The frame is the context of the queued call, so Qt discards calls still waiting when the
    // frame is destroyed.
    QMetaObject::invokeMethod(this, [this, command] { OnCommand(command); }, Qt::QueuedConnection);
}

void CMainFrame::OnCommand(int command) {
    // A disabled command is dropped, not kept for later.
    if (!IsCommandEnabled(command)) return;
    if (command >= ID_ENGINE_PAIR_FIRST && command <= ID_ENGINE_PAIR_LAST) {
        const std::size_t index = static_cast<std::size_t>(command - ID_ENGINE_PAIR_FIRST);
        // The list may have been replaced since the command was posted, so the index is checked
        // against the current one.
        if (index >= pairs_.size()) return;
        // The pair comes from the locator's own list and needs no validation. The waiting text is
        // emptied before the look-up is posted, so a text left from an earlier request isn't used.
        SelectEnginePair(pairs_[index], false);
        SetSourceText(std::u16string());
        PostCommand(ID_LOOKUP);
        return;
    }
    switch (command) {
        case ID_LOOKUP_REQUEST:
            // A drop takes three turns of the loop: dropped text, look-up request, look-up. Busy
            // is tested only at the last, so a drop during a look-up still stores its text and
            // loses just the look-up.
            PostCommand(ID_LOOKUP);
            break;
        case ID_DROPPED_TEXT:
            SetSourceText(ToWide(lastDropped_, CP_ACP));
            PostCommand(ID_LOOKUP_REQUEST);
            break;
        case ID_LOOKUP:
        case ID_LOOKUP_ALTERNATE:
        case ID_LOOKUP_FINISHED:
            if (view_) view_->OnCommand(command);
            break;
        case ID_APP_EXIT:
            // Goes through closeEvent, so leaving by the menu is refused while busy too.
            close();
            break;
        case ID_APP_ABOUT:
        case ID_HELP:
            if (ApplicationCommands()) ApplicationCommands()(command);
            break;
        default:
            break;
    }
}

void CMainFrame::DropText(const std::string& text) {
    lastDropped_ = text;
    PostCommand(ID_DROPPED_TEXT);
}

// A copy when the frame is enabled and the data offers plain text.
static void AnswerDrag(QWidget* frame, QDropEvent* event) {
    if (frame->isEnabled() && event->mimeData()->hasText()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) { AnswerDrag(this, event); }

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(this, event); }

void CMainFrame::dropEvent(QDropEvent* event) {
    // Repeats the test of the drag events, since the frame may have been disabled between the last
    // move and the drop.
    if (!isEnabled() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    DropText(event->mimeData()->text().toStdString());
    // The source keeps its text, whatever the drag asked for.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (busy_) {
        client::Beep(client::BeepKind::kSimple);
        event->ignore();
        return;
    }
    // Saved before the close is accepted, while the window still has the state and geometry to
    // store. A refused close doesn't get here and leaves the saved flag unset.
    SaveState();
    event->accept();
}

bool CMainFrame::OnQueryEndSession() {
    // Posted so that the answer goes back before the window closes.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    return true;
}

void CMainFrame::SaveState() {
    // Close and destructor both call this; the first call wins, and changes made after it aren't
    // stored.
    if (saved_) return;
    saved_ = true;
    MainFrameSettings settings;
    settings.WriteString(kEnginePairValue, pair_);
    WindowPlacement placement;
    placement.flags = isMaximized() ? 2 : 0;
    // Minimized is tested before maximized, so a maximized window that was then minimized is
    // stored with show command 2 and flags 2, which keeps both facts. A plain window gives 1 and
    // 0.
    placement.showCommand = isMinimized() ? 2 : (isMaximized() ? 3 : 1);
    // The rectangle to restore to, not the maximized or minimized one; the current geometry stands
    // in when Qt has none. Right and bottom are again exclusive: left 100 and width 400 store 500.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    placement.normal = {normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    placement.minX = placement.minY = placement.maxX = placement.maxY = -1;
    settings.WriteString(kPlacementValue, FormatWindowPlacement(placement));
}

}  // namespace mv::dictviewer
