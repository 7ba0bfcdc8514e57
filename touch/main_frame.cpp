/*
 * Runs the touch window: a touch record either has its word looked up in the dictionary or its
 * sentence found and translated, and the result goes into the view. User commands pass through
 * OnCommand, which checks that they are allowed and wakes the idle timer afterwards. A translation
 * is a small state machine that StepTranslation moves on from that timer: requested, next piece,
 * working, piece ended, idle. OnSentence fills in the text while the state is working. Settings
 * are read from the registry at construction and written once, at closing or destruction.
 */
#include "touch/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QHideEvent>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QScreen>
#include <QTextBlock>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>

#include "examples/applet/help_files.h"
#include "examples/applet/registry_helpers.h"
#include "examples/applet/version_strings.h"
#include "interfaces/applet.h"
#include "platform/com/activation.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "touch/about_dialog.h"
#include "touch/result_view.h"
#include "touch/sentence_extraction.h"
#include "touch/touch_record.h"

namespace mv::touch {
namespace {

constexpr char kSection[] = "MainFrame";
constexpr int kDefaultLeft = 0, kDefaultTop = 100, kMinWidth = 200, kMinHeight = 112;
constexpr int kAutoHideMs = 500;
constexpr char16_t kAnalysing[] = u"解析中...\r\n";
constexpr char16_t kTranslating[] = u"翻訳中...\r\n";
const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kBlack(0, 0, 0);

std::string SectionKey() { return std::string(kTouchProfileKey) + "\\" + kSection; }

DWORD ReadDword(const char* name, DWORD fallback) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type counts as missing, so the caller's default holds.
    return result == ERROR_SUCCESS && type == REG_DWORD ? value : fallback;
}

std::string ReadString(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char value[512] = {};
    // The spared last byte keeps the text terminated. A value too long for the buffer makes the
    // query fail and reads as empty.
    DWORD size = sizeof value - 1, type = 0;
    const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : std::string();
}

// Creates the key when it is missing. When the key cannot be opened, the setting is dropped
// silently.
void WriteValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

void WriteDword(const char* name, DWORD value) { WriteValue(name, REG_DWORD, &value, sizeof value); }

// Texts of code page 932 in the view, whose paragraphs stand for CR LF.

std::string Trim(const std::string& text) {
    // Searching by bytes is sound here, because the second byte of a code page 932 character is
    // never below 0x40 and so is never taken for white space.
    const char* space = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The text as the view holds it: each CR LF one line end.
std::string CollapseLineEnds(const std::string& narrow) {
    std::string text;
    text.reserve(narrow.size());
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        // Only a CR right before an LF is dropped; a lone CR stays.
        if (narrow[i] == '\r' && i + 1 < narrow.size() && narrow[i + 1] == '\n') continue;
        text.push_back(narrow[i]);
    }
    return text;
}

std::string TrimRight(const std::string& text) {
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

QString ViewText(const std::string& narrow) {
    // Line ends are collapsed before decoding, as in ShowEntry, so that byte counts and view
    // positions follow the same text.
    return QString::fromStdU16String(ToWide(CollapseLineEnds(narrow), CP_SJIS));
}

bool HasNonAscii(const std::string& text) {
    for (const unsigned char byte : text)
        if (byte & 0x80) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- placement

std::string FormatWindowPlacement(const QRect& normal, bool maximised) {
    char text[160];
    // The edges are left plus width and top plus height, since QRect::right() and bottom() are one
    // less. A normal window of 200 by 112 at (0, 100) gives "0,1,-1,-1,-1,-1,0,100,200,212".
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", maximised ? 2u : 0u, maximised ? 3u : 1u, -1, -1,
                  -1, -1, normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height());
    return text;
}

bool ParseWindowPlacement(const std::string& value, QRect& normal) {
    if (value.empty()) return false;
    unsigned flags = 0, show = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0, left = 0, top = 0, right = 0, bottom = 0;
    // All ten numbers must be read, or the caller's rectangle stays untouched. Only the last four
    // are used, so a window closed maximised comes back at normal size.
    if (std::sscanf(value.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &flags, &show, &minX, &minY, &maxX, &maxY, &left,
                    &top, &right, &bottom) != 10)
        return false;
    normal = QRect(left, top, right - left, bottom - top);
    return true;
}

// ---------------------------------------------------------------- frame

CMainFrame::CMainFrame(FrameEnvironment environment) : environment_(std::move(environment)) {
    // An empty hook is replaced by the real cursor or screen, so the rest of the class may call
    // both without a check.
    if (!environment_.cursorPosition) environment_.cursorPosition = [] { return QCursor::pos(); };
    if (!environment_.workArea) {
        environment_.workArea = []() -> std::optional<QRect> {
            const QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen) return std::nullopt;
            return screen->availableGeometry();
        };
    }
    // Window creation: the settings, the stored placement or the default place.
    pushPin_ = ReadDword("PushPin", 1);
    autoTrans_ = ReadDword("AutoTrans", 0);
    interlinear_ = ReadDword("Interlinear", 0);
    QRect placed(kDefaultLeft, kDefaultTop, kMinWidth, kMinHeight);
    QRect stored;
    if (ReadWindowPlacement(stored)) {
        // The stored place is used only after it is fitted to the present work area, which may
        // have shrunk since it was saved. Without a screen the default place stays.
        if (const auto fitted =
                FitToWorkArea(stored.left(), stored.top(), stored.left() + stored.width(), stored.top() + stored.height()))
            placed = *fitted;
    }
    setWindowTitle(QString::fromUtf8(kTouchTitle));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setMinimumSize(kMinWidth, kMinHeight);
    setGeometry(placed);

    view_ = new CTQPopupTrans2View(*this, kTouchProfileKey);
    setCentralWidget(view_);

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("toolbar0xE800");
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::LeftToolBarArea, toolBar_);
    pinAction_ = toolBar_->addAction(QString::fromUtf8("固定"), this, [this] { OnCommand(ID_PIN); });
    pinAction_->setToolTip(QString::fromUtf8("タッチウィンドウの固定"));
    pinAction_->setCheckable(true);
    toolBar_->addSeparator();
    dictionaryAction_ = toolBar_->addAction(QString::fromUtf8("辞書"), this, [this] { OnCommand(ID_DICTIONARY_MODE); });
    dictionaryAction_->setToolTip(QString::fromUtf8("辞書引きモード"));
    dictionaryAction_->setCheckable(true);
    translationAction_ =
        toolBar_->addAction(QString::fromUtf8("翻訳"), this, [this] { OnCommand(ID_TRANSLATION_MODE); });
    translationAction_->setToolTip(QString::fromUtf8("翻訳モードにする"));
    translationAction_->setCheckable(true);
    SetPinImage();
    // The buttons start from the settings just read, before the window is first shown.
    UpdateActions();

    // Keys of the frame.
    const struct {
        QKeySequence keys;
        UINT command;
    } accelerators[] = {{QKeySequence(Qt::CTRL | Qt::Key_C), ID_COPY},
                        {QKeySequence(Qt::CTRL | Qt::Key_K), ID_STOP},
                        {QKeySequence(Qt::Key_Delete), ID_CLEAR},
                        {QKeySequence(Qt::Key_F1), ID_HELP_FINDER}};
    for (const auto& accelerator : accelerators) {
        auto* action = new QAction(this);
        action->setShortcut(accelerator.keys);
        // Copied for the lambda, which outlives this loop and its table.
        const UINT command = accelerator.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        addAction(action);
    }

    // The phonetic font, when the file lies beside the program; otherwise an
    // installed face that covers the phonetic letters stands for it.
    const QString fontFile =
        QFileInfo(QString::fromStdString(applet::ProgramFilePath())).absolutePath() + "/MPPHONE.TTF";
    if (QFileInfo::exists(fontFile)) {
        // The id is negative when the font cannot be loaded; fontAdded_ then stays false, the
        // substitute below is tried, and the destructor has nothing to remove.
        phoneticFontId_ = QFontDatabase::addApplicationFont(fontFile);
        fontAdded_ = phoneticFontId_ >= 0;
    }
    if (!fontAdded_ && environment_.phoneticFallback &&
        QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))) {
        QFont::insertSubstitution("MPPhone", "DejaVu Sans");
        phoneticStandIn_ = true;
    }

    autoHide_.setInterval(kAutoHideMs);
    connect(&autoHide_, &QTimer::timeout, this, [this] { OnAutoHideTick(); });
    // A zero interval fires whenever the event queue has been worked off, which makes the timer an
    // idle pass.
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, [this] {
        // A handler, when set, takes the whole pass in place of StepTranslation. A false answer
        // stops the timer until WakeIdle starts it again.
        const bool more = idleHandler_ ? idleHandler_() : StepTranslation();
        if (!more) idle_.stop();
    });
    // Started when the window shows: a hidden window has nothing to follow.
}

CMainFrame::~CMainFrame() {
    // Covers a frame that is destroyed without having been closed; after a normal close this does
    // nothing.
    SaveSettings();
    if (fontAdded_) QFontDatabase::removeApplicationFont(phoneticFontId_);
}

QPoint CMainFrame::CursorPosition() const { return environment_.cursorPosition(); }

void CMainFrame::SaveSettings() {
    // Only the first call writes, so changes made after it are not stored.
    if (saved_) return;
    saved_ = true;
    WriteDword("PushPin", pushPin_);
    WriteDword("AutoTrans", autoTrans_);
    WriteDword("Interlinear", interlinear_);
    SaveWindowPlacement();
}

bool CMainFrame::ReadWindowPlacement(QRect& normal) const {
    return ParseWindowPlacement(ReadString("WindowPlacement"), normal);
}

void CMainFrame::SaveWindowPlacement() const {
    const std::string value = FormatWindowPlacement(geometry(), isMaximized());
    WriteValue("WindowPlacement", REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

std::optional<QRect> CMainFrame::FitToWorkArea(int left, int top, int right, int bottom) const {
    const std::optional<QRect> work = environment_.workArea();
    if (!work) return std::nullopt;
    const int workLeft = work->x(), workTop = work->y();
    const int workRight = work->x() + work->width(), workBottom = work->y() + work->height();
    // The size is cut to the work area first, then the place is moved. On an area 1920 wide, a
    // window from 1900 to 2100 keeps its width of 200 and moves to 1720. One that starts left of
    // the area is moved to its left edge. The vertical direction works alike.
    const int width = std::min(right - left, work->width());
    const int height = std::min(bottom - top, work->height());
    top = workBottom < bottom ? workBottom - height : std::max(top, workTop);
    left = workRight < right ? workRight - width : std::max(left, workLeft);
    return QRect(left, top, width, height);
}

void CMainFrame::PlaceNearCursor(QPoint point) {
    const QRect current = geometry();
    // Below and to the right of the pointer, so the touched word stays visible. Near a corner the
    // fitting wins: with a 200 by 112 window, an area of 1920 by 1080 and the pointer at (1900,
    // 1000), the window lands at (1720, 968) and covers the pointer.
    const int left = point.x() + 16, top = point.y() + 32;
    if (const auto fitted = FitToWorkArea(left, top, left + current.width(), top + current.height()))
        move(fitted->topLeft());
}

bool CMainFrame::GetEntryRanges(std::pair<int, int>& head, std::pair<int, int>& pronunciation,
                                std::pair<int, int>& body) const {
    // Without an entry the three outputs are left as they were.
    if (!entryShown_) return false;
    head = headRange_;
    pronunciation = pronunciationRange_;
    body = bodyRange_;
    return true;
}

// ---------------------------------------------------------------- commands

void CMainFrame::PostCommand(UINT command) {
    // Queued, so the command runs from the event loop after the caller has returned, and not
    // inside it.
    QMetaObject::invokeMethod(this, [this, command] { OnCommand(command); }, Qt::QueuedConnection);
}

// OnCommand relies on this gate. Stop needs a run that is under way, while the settings and the
// font must wait until there is none. Unlisted commands are let through, and OnCommand ignores
// those it does not know.
bool CMainFrame::IsCommandEnabled(UINT command) const {
    switch (command) {
    case ID_STOP: return state_ != kIdle;
    case ID_TRANSLATION_SETTINGS:
    case ID_FONT: return state_ == kIdle;
    case ID_COPY: return view_->CanCopy();
    case ID_CLEAR: return view_->CanClear();
    case ID_WORD_WRAP: return !view_->IsBusy();
    default: return true;
    }
}

bool CMainFrame::IsCommandChecked(UINT command) const {
    switch (command) {
    case ID_PIN: return IsPinned();
    case ID_TRANSLATION_MODE: return InTranslationMode();
    case ID_DICTIONARY_MODE: return !InTranslationMode();
    case ID_SHOW_SOURCE: return ShowsSource();
    case ID_WORD_WRAP: return view_->WordWrap();
    case ID_VIEW_TOOLBAR: return toolBar_->isVisible();
    default: return false;
    }
}

void CMainFrame::OnCommand(UINT command) {
    if (!IsCommandEnabled(command)) return;
    switch (command) {
    case ID_TOUCH_REQUEST: OnTouch(); break;
    case ID_WAKE_IDLE: WakeIdle(); break;
    case ID_STOP: Stop(); break;
    case ID_TRANSLATION_SETTINGS: ShowTranslationSettings(); break;
    case ID_FONT: view_->OnFont(); break;
    case ID_WORD_WRAP: view_->OnWordWrap(); break;
    case ID_PIN: TogglePin(); break;
    case ID_TRANSLATION_MODE:
    // Both buttons flip the mode, so pressing the one already checked also changes over.
    case ID_DICTIONARY_MODE: ToggleMode(); break;
    case ID_SHOW_SOURCE: interlinear_ = interlinear_ ? 0 : 1; break;
    case ID_COPY: view_->OnCopy(); break;
    case ID_CLEAR: view_->OnClear(); break;
    case ID_APP_ABOUT: ShowAboutBox(); break;
    case ID_HELP_FINDER: ShowHelp(); break;
    case ID_VIEW_TOOLBAR: toolBar_->setVisible(!toolBar_->isVisible()); break;
    default: break;
    }
    // Qt has already flipped the check mark of a clicked button, so the marks are set again from
    // the real state. OnTouch and the menu commands end here as well.
    UpdateActions();
    WakeIdle();
}

void CMainFrame::UpdateActions() {
    // setChecked does not emit triggered, so this cannot lead back into OnCommand.
    pinAction_->setChecked(IsPinned());
    dictionaryAction_->setChecked(!InTranslationMode());
    translationAction_->setChecked(InTranslationMode());
}

void CMainFrame::SetPinImage() {
    pinAction_->setChecked(IsPinned());
    pinAction_->setText(QString::fromUtf8(IsPinned() ? "固定" : "解除"));
}

void CMainFrame::TogglePin() {
    pushPin_ = pushPin_ ? 0 : 1;
    SetPinImage();
    // A pinned window neither follows the pointer nor hides by itself. For a hidden window the
    // timer is left to showEvent.
    if (IsPinned())
        autoHide_.stop();
    else if (isVisible())
        autoHide_.start();
}

void CMainFrame::ToggleMode() { autoTrans_ = autoTrans_ ? 0 : 1; }

void CMainFrame::Stop() {
    // The flag ends the request at its next NextPiece pass; the call below reaches a translation
    // that is already running.
    stopRequest_ = true;
    StopCurrentTranslation();
}

void CMainFrame::StopCurrentTranslation() {
    try {
        mvStopTranslation();
    } catch (...) {
    }
    // Set even when the engine throws, since a stop must not fail for its caller.
    status_ = -1;
}

void CMainFrame::ShowTranslationSettings() {
    // The hook, when set, stands in for the COM editor completely; the lambda runs only without
    // it.
    const bool shown = environment_.showPreferencesEditor ? environment_.showPreferencesEditor() : [] {
        ComPtr<IAppletInterface2> editor;
        if (FAILED(CreateInstance(u"PiloTXPrefsEditor.Application", CLSCTX_ALL, &editor))) return false;
        return SUCCEEDED(editor->Show());
    }();
    if (!shown) {
        CLSID clsid{};
        // An unregistered editor and one that would not open get different messages.
        const bool missing = FAILED(CLSIDFromProgID(u"PiloTXPrefsEditor.Application", &clsid));
        QMessageBox::information(this, QString::fromUtf8(kTouchTitle),
                                 QString::fromUtf8(missing ? "共通翻訳設定が見つかりません。"
                                                           : "共通翻訳設定が表示できません。"));
    }
}

void CMainFrame::ShowAboutBox() {
    if (uiBusy_) return;
    // exec() runs its own event loop, in which touches and close requests still arrive. The flag
    // makes OnTouch return and closeEvent refuse until the dialog is gone.
    uiBusy_ = true;
    CAboutDlg about(this);
    about.exec();
    uiBusy_ = false;
}

void CMainFrame::ShowHelp() {
    applet::OpenHelpFile(nullptr, "PiloTouch.hlp", true, nullptr, applet::HELP_FINDER);
}

bool CMainFrame::OnQueryEndSession() {
    // The close is queued, so this call gives its answer before the window goes.
    ReleaseEngines();
    // Closing is refused while a translation runs: it stops the run instead.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    return true;
}

void CMainFrame::ReportShownText() const {
    // Does nothing unless the variable names a file. Each text is appended and followed by a line
    // holding the byte 0x1E, which keeps texts of several lines apart.
    const char* report = std::getenv("PILOTOUCH_REPORT");
    if (!report || !*report) return;
    if (std::FILE* file = std::fopen(report, "a")) {
        const std::string text = view_->toPlainText().toStdString();
        std::fprintf(file, "%s\n\x1e\n", text.c_str());
        std::fclose(file);
    }
}

// ---------------------------------------------------------------- window events

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The frame must outlive a dialog or a touch still on the call stack, and a run that will
    // report back to it. The user has to close again once the run has stopped.
    if (uiBusy_ || state_ != kIdle) {
        Stop();
        event->ignore();
        // Idle passes follow every handled event; the stop is carried on there.
        WakeIdle();
        return;
    }
    SaveSettings();
    event->accept();
}

void CMainFrame::showEvent(QShowEvent* event) {
    TenzoFrame::showEvent(event);
    // An unpinned window opens at the pointer, and only then does the timer start to follow it; a
    // pinned one keeps its place.
    if (!IsPinned()) {
        PlaceNearCursor(CursorPosition());
        if (!autoHide_.isActive()) autoHide_.start();
    }
}

void CMainFrame::hideEvent(QHideEvent* event) {
    TenzoFrame::hideEvent(event);
    // A touch after hiding translates again.
    lastKey_.clear();
    autoHide_.stop();
    // (-1, -1) means no touch point, which OnAutoHideTick treats as being near.
    touchPoint_ = QPoint(-1, -1);
}

void CMainFrame::changeEvent(QEvent* event) {
    TenzoFrame::changeEvent(event);
    // An unpinned window goes away as soon as another one becomes active, except on Qt's offscreen
    // platform.
    if (event->type() == QEvent::ActivationChange && !IsPinned() && !isActiveWindow() && isVisible() &&
        QGuiApplication::platformName() != "offscreen")
        hide();
}

void CMainFrame::OnAutoHideTick() {
    if (!isVisible()) return;
    const QPoint pointer = CursorPosition();
    // The pointer may stray 16 pixels outside the frame before anything happens.
    const bool nearWindow = frameGeometry().adjusted(-16, -16, 16, 16).contains(pointer);
    // A touch at (400, 300) gives a box from 392 to 407 across and 300 to 315 down. While the
    // pointer is in it, or when there is no touch point, the window follows the pointer; outside
    // it the window hides.
    const bool nearPoint = touchPoint_ == QPoint(-1, -1) ||
                           QRect(touchPoint_.x() - 8, touchPoint_.y(), 16, 16).contains(pointer);
    if (nearWindow) return;
    if (nearPoint)
        PlaceNearCursor(pointer);
    else
        hide();
}

void CMainFrame::BringForward() {
    // Showing a hidden frame runs showEvent, which also moves an unpinned window to the pointer.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- state machine

void CMainFrame::WakeIdle() {
    // Starting a running timer would restart it, so repeated calls are left without effect.
    if (!idle_.isActive()) idle_.start();
}

void CMainFrame::RequestTranslation() {
    // The text must have been set before this, since BeginRequest reads it on a later pass.
    state_ = kRequested;
    WakeIdle();
}

// Does one step per idle pass, so the window stays responsive between steps. True asks for another
// pass. In kWorking and kIdle the answer is false, and the timer rests until the engine's end or a
// new request wakes it.
bool CMainFrame::StepTranslation() {
    switch (state_) {
    case kRequested: BeginRequest(); return true;
    case kNextPiece: NextPiece(); return true;
    case kPieceEnded:
        PieceEnded();
        [[fallthrough]];
    case kFinished:
        // Reached straight from an ended piece too, so the request closes in the same pass.
        ResetWhenDone();
        // Passing through OnCommand also refreshes the buttons.
        PostCommand(ID_WAKE_IDLE);
        return true;
    default: return false;
    }
}

void CMainFrame::BeginRequest() {
    if (state_ != kRequested) return;
    // Marks the step as taken, so a nested idle pass finds nothing to do.
    state_ = kWorking;
    const std::string text = NormalizeText(textToTranslate_);
    // A text that normalises to nothing ends the request here, without a report.
    if (text.empty()) {
        state_ = kIdle;
        return;
    }
    pendingText_ = text;
    totalLength_ = text.size();
    doneLength_ = 0;
    // Clears a stop left over from an earlier request, which would end this one in NextPiece.
    stopRequest_ = false;
    state_ = kNextPiece;
}

void CMainFrame::NextPiece() {
    if (state_ != kNextPiece) return;
    state_ = kWorking;
    if (stopRequest_) {
        StopCurrentTranslation();
        state_ = kFinished;
        return;
    }
    std::string piece;
    // The swap takes the whole text and leaves pendingText_ empty, so it cannot be translated
    // twice; a pass that finds it empty finishes the request.
    piece.swap(pendingText_);
    if (piece.empty()) {
        state_ = kFinished;
        return;
    }
    piece = Trim(piece);
    if (!piece.empty())
        TranslatePiece(piece);
    else
        state_ = kFinished;
}

void CMainFrame::TranslatePiece(const std::string& text) {
    currentPiece_ = text;
    // One byte of 0x80 or above is enough to choose engine 1; pure ASCII goes to engine 0.
    const int engine = HasNonAscii(text) ? 1 : 0;
    bool started = false;
    try {
        started = tqTranslateEx(engine, text);
    } catch (...) {
        // An exception counts as a start that failed.
        started = false;
    }
    status_ = 1;
    if (!started) {
        // A run that never started sends no end of its own. Without this call the state would stay
        // at kWorking, and the window would refuse to close.
        OnTranslationEnded();
        status_ = -2;
    }
}

void CMainFrame::OnTranslationEnded() {
    state_ = kPieceEnded;
    // The end arrives as an event of its own; the idle passes take it from here.
    WakeIdle();
}

void CMainFrame::PieceEnded() {
    if (state_ == kPieceEnded) state_ = kNextPiece;
}

void CMainFrame::ResetWhenDone() {
    totalLength_ = 0;
    doneLength_ = 0;
    // From here on settings and font are allowed again and the window can close. Stopped and
    // failed requests come through here as well.
    state_ = kIdle;
    ReportShownText();
}

void CMainFrame::OnSentence(const std::u16string& source, const std::u16string& translation) {
    const std::string text = Trim(ToNarrow(translation, CP_SJIS)) + "\r\n";
    QTextCursor cursor(view_->document());
    cursor.setPosition(placeholderStart_);
    // The first sentence replaces the placeholder text. characterCount() includes the final
    // paragraph mark, so the last valid position is one less.
    cursor.setPosition(std::min(placeholderEnd_, view_->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    cursor.insertText(ViewText(text), view_->InsertionFormat(&kBlue));
    // A further sentence of the same piece follows this one.
    placeholderStart_ = placeholderEnd_ = cursor.position();
    view_->moveCursor(QTextCursor::Start);
    // The key is set only once a sentence has arrived, so a request that gave nothing is tried
    // again at the next touch.
    lastKey_ = lastSource_;
    lastTranslation_ += text;
    // Counted in code page 932 bytes like totalLength_: 犬だ。 adds 6.
    doneLength_ += ToNarrow(source, CP_SJIS).size();
}

// ---------------------------------------------------------------- touch request

void CMainFrame::OnTouch() {
    // Keeps a touch from starting inside another one or under an open dialog.
    if (uiBusy_) return;
    uiBusy_ = true;
    // A new touch displaces the translation still running.
    if (state_ != kIdle || !isEnabled()) OnCommand(ID_STOP);
    // Works on a copy, so a text handed over meanwhile cannot change this touch halfway.
    const std::string handed = handedText_;
    entryShown_ = false;
    // The selection is not drawn while the view changes under it; a request
    // that ends for want of a text leaves it hidden until the next one.
    view_->HideSelection(true);
    const TouchRecord record = ParseTouchRecord(handed);
    bool broughtForward = false;
    bool ended = false;
    // Translation needs both a context and a position in it; without them the view keeps its old
    // text.
    if (InTranslationMode() && (record.context.empty() || record.position.empty())) {
        ended = true;
    } else if (InTranslationMode()) {
        analysing_ = true;
        // The notice is put up and the window shown before the sentence is searched, as that step
        // calls on the engines.
        view_->clear();
        QTextCursor cursor(view_->document());
        cursor.insertText(ViewText(ToNarrow(kAnalysing, CP_SJIS)), view_->InsertionFormat(&kRed));
        BringForward();
        broughtForward = true;
        const std::size_t offset = CharIndexToByteOffset(record.context, PositionValue(record.position));
        std::string sentence;
        const bool extracted = ExtractSentence(
            record.context, offset, [this](int engine, const std::string& text) { return FindSentenceEnds(engine, text); },
            sentence);
        // When no sentence can be extracted, the notice stays in the view.
        if (extracted) {
            view_->clear();
            if (!sentence.empty()) {
                QTextCursor at(view_->document());
                if (ShowsSource()) {
                    // The added CR LF becomes part of the key below, so the same sentence counts
                    // as new after the source display is switched.
                    sentence += "\r\n";
                    at.insertText(ViewText(sentence), view_->InsertionFormat(&kBlack));
                }
                // A touch on the sentence translated last shows the kept translation and does not
                // run the engine.
                if (sentence != lastKey_) {
                    lastKey_.clear();
                    lastTranslation_.clear();
                    lastSource_ = sentence;
                    // Remembers where the notice stands, so that OnSentence can replace just that
                    // and keep the source above it.
                    placeholderStart_ = at.position();
                    at.insertText(ViewText(ToNarrow(kTranslating, CP_SJIS)), view_->InsertionFormat(&kRed));
                    placeholderEnd_ = at.position();
                    SetTextToTranslate(lastSource_);
                    RequestTranslation();
                } else {
                    at.insertText(ViewText(lastTranslation_), view_->InsertionFormat(&kBlue));
                    ReportShownText();
                }
                view_->moveCursor(QTextCursor::Start);
            }
        }
        analysing_ = false;
    } else if (const std::string& context = record.context.empty() ? record.key2 : record.context;
               record.key1.empty() || record.key2.empty() || context.empty()) {
        // Dictionary mode needs both keys; key2 stands in for a missing context.
        ended = true;
    } else {
        // Only a word that was found brings the window forward, so a miss leaves a hidden window
        // hidden.
        broughtForward = LookUpTouchedWord(record.key1, record.key2, context, PositionValue(record.position));
    }
    if (!ended) view_->HideSelection(false);
    if (broughtForward) {
        BringForward();
        // Starts the rule in OnAutoHideTick that an unpinned window stays only while the pointer
        // is near the touched place.
        touchPoint_ = CursorPosition();
    }
    uiBusy_ = false;
}

// ---------------------------------------------------------------- dictionary mode

bool CMainFrame::LookUpTouchedWord(const std::string& key1, const std::string& key2, const std::string& context,
                                   long position) {
    // Built at the first lookup and kept. The folder is the one from the environment, or the
    // program's own when that is empty. The callback uses language_ through this frame, so the
    // search object must not outlive it.
    if (!wordSearch_) {
        std::string folder = environment_.wordSearchFolder;
        if (folder.empty())
            folder = QFileInfo(QString::fromStdString(applet::ProgramFilePath())).absolutePath().toStdString();
        wordSearch_ = std::make_unique<WordSearch>(std::move(folder), [this](int kind, const std::u16string& text,
                                                                             int position) {
            return language_.WordCandidates(kind, text, position);
        });
    }
    std::string head, body;
    EntryInformation information;
    // A miss returns before the view is touched. OnTouch has already cleared entryShown_, so
    // GetEntryRanges gives nothing although an older entry may still be on view.
    if (!wordSearch_->LookUpWord(key1, key2, context, head, body, information, position))
        return false;
    ShowEntry(head, body, information);
    return true;
}

void CMainFrame::ShowEntry(const std::string& head, const std::string& body, const EntryInformation& information) {
    view_->clear();
    // The ranges count bytes of the text as the view holds it (CR LF as one line end).
    const std::string trimmedHead = TrimRight(head);
    std::string text = CollapseLineEnds(trimmedHead);
    headRange_ = {0, static_cast<int>(text.size())};
    pronunciationRange_ = {0, 0};
    if (PhoneticFontAdded() && !information.pronunciation.empty()) {
        text += " ";
        const std::string pronunciation = CollapseLineEnds(information.pronunciation);
        // Ranges are half open. A head of 3 bytes and a pronunciation of 2 give {0, 3} and {4, 6};
        // the tab and line end take 6 and 7, and the body starts at 8.
        pronunciationRange_ = {static_cast<int>(text.size()), static_cast<int>(text.size() + pronunciation.size())};
        text += pronunciation;
    }
    // The cursor counts UTF-16 units and the ranges count bytes, so the caret is measured on the
    // decoded text.
    const int caret = static_cast<int>(ToWide(text, CP_SJIS).size());
    text += "\t\n";
    const int bodyStart = static_cast<int>(text.size());
    text += CollapseLineEnds(body);
    bodyRange_ = {bodyStart, static_cast<int>(text.size())};
    view_->setPlainText(QString::fromStdU16String(ToWide(text, CP_SJIS)));
    // GetEntryRanges answers from here on, and so already while ApplyFormatting runs.
    entryShown_ = true;
    view_->ApplyFormatting();
    // The caret at the end of the head line, the first line in view.
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(std::min(caret, view_->document()->characterCount() - 1));
    view_->setTextCursor(cursor);
    view_->ScrollToTop();
    lastKey_ = trimmedHead;
    ReportShownText();
}

}  // namespace mv::touch
