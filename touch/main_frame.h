#pragma once
// The touch window itself: a small tool window kept on top that pops up
// near the pointer, shows the translation of the sentence touched in another
// program, and hides again when the pointer moves away unless it is pinned.
// Translation runs as an idle-driven state machine over the engine client.

#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/types.h"
#include "touch/language_component.h"
#include "touch/tenzo_frame.h"
#include "touch/touch_record.h"
#include "touch/word_search.h"

class QAction;
class QToolBar;

namespace mv::touch {

class CTQPopupTrans2View;

// The per-user settings key of the program (below HKEY_CURRENT_USER).
inline constexpr char kTouchProfileKey[] = "Software\\Merovance\\タッチウィンドウ";
inline constexpr char kTouchTitle[] = "タッチウィンドウ";

// Commands of the frame.
enum TouchCommand : UINT {
    ID_TOUCH_REQUEST = 113,
    ID_WAKE_IDLE = 106,
    ID_STOP = 32771,
    ID_TRANSLATION_SETTINGS = 32773,
    ID_FONT = 32779,
    ID_WORD_WRAP = 32781,
    ID_PIN = 32784,
    ID_TRANSLATION_MODE = 32786,
    ID_DICTIONARY_MODE = 32788,
    ID_SHOW_SOURCE = 32789,
    ID_CLEAR = 57632,
    ID_COPY = 57634,
    ID_APP_ABOUT = 57664,
    ID_HELP_FINDER = 57667,
    ID_VIEW_TOOLBAR = 59392,
};

// What the frame takes from its surroundings; tests script them.
struct FrameEnvironment {
    std::function<QPoint()> cursorPosition;              // default: the pointer
    std::function<std::optional<QRect>()> workArea;      // default: the screen's available area
    std::function<bool()> showPreferencesEditor;         // default: "PiloTXPrefsEditor.Application"
    std::string wordSearchFolder;                         // default: the program's folder
    bool phoneticFallback = true;                         // an installed face may stand for the phonetic font
};

enum TranslationState { kIdle = 0, kWorking = 1, kRequested = 2, kNextPiece = 3, kPieceEnded = 4, kFinished = 5 };

class CMainFrame final : public TenzoFrame {
public:
    explicit CMainFrame(FrameEnvironment environment = {});
    ~CMainFrame() override;

    CTQPopupTrans2View* View() const { return view_; }

    void SetHandedText(std::string text) { handedText_ = std::move(text); }
    const std::string& HandedText() const { return handedText_; }
    void RequestTranslation();
    void SetTextToTranslate(std::string text) { textToTranslate_ = std::move(text); }
    const std::string& GetTextToTranslate() const { return textToTranslate_; }
    bool IsUiBusy() const { return uiBusy_; }
    void SetUiBusy(bool busy) { uiBusy_ = busy; }
    int State() const { return state_; }
    short Status() const { return status_; }
    bool IsPinned() const { return pushPin_ != 0; }
    bool InTranslationMode() const { return autoTrans_ != 0; }
    bool ShowsSource() const { return interlinear_ != 0; }
    // The phonetic font from its file beside the program, or an installed face standing for it.
    bool PhoneticFontAdded() const { return fontAdded_ || phoneticStandIn_; }
    QPoint TouchPoint() const { return touchPoint_; }
    // The pieces of the dictionary entry shown, in bytes of the view's text;
    // false when no entry is shown.
    bool GetEntryRanges(std::pair<int, int>& head, std::pair<int, int>& pronunciation,
                        std::pair<int, int>& body) const;

    // Moves the window next to a point: 16 right and 32 down, fitted to the work area.
    void PlaceNearCursor(QPoint point);
    // The rectangle fitted into the work area; none when the work area is unknown.
    std::optional<QRect> FitToWorkArea(int left, int top, int right, int bottom) const;

    // One idle step of the translation; true when more idle time is needed.
    bool StepTranslation();
    // Every idle pass: the application's own first (the close request), then a step.
    void SetIdleHandler(std::function<bool()> handler) { idleHandler_ = std::move(handler); }
    // Starts the idle passes; they go on while a pass asks for more.
    void WakeIdle();

    // Carries out a command as the menus, tool bar and keys do.
    void OnCommand(UINT command);
    bool IsCommandEnabled(UINT command) const;
    bool IsCommandChecked(UINT command) const;
    void PostCommand(UINT command);

    // The end of the session: the engines go and the window is asked to
    // close (a running translation is stopped instead); agrees.
    bool OnQueryEndSession();

    // The touch request (command 113) on the handed text.
    void OnTouch();
    // The auto-hide timer's tick.
    void OnAutoHideTick();
    bool AutoHideTimerRunning() const { return autoHide_.isActive(); }

    // Cache of the last translation-mode request.
    const std::string& LastKey() const { return lastKey_; }
    const std::string& LastTranslation() const { return lastTranslation_; }

protected:
    void OnTranslationEnded() override;
    void OnSentence(const std::u16string& source, const std::u16string& translation) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BeginRequest();
    void NextPiece();
    void PieceEnded();
    void ResetWhenDone();
    void TranslatePiece(const std::string& text);
    void StopCurrentTranslation();
    void Stop();
    void TogglePin();
    void SetPinImage();
    void ToggleMode();
    void ShowAboutBox();
    void ShowHelp();
    // Appends the view's text to the file named by PILOTOUCH_REPORT, when set,
    // so that tests of the program in its own process can see what it showed.
    void ReportShownText() const;
    void ShowTranslationSettings();
    // Dictionary mode: looks the touched word up; true when an entry is shown.
    bool LookUpTouchedWord(const std::string& key1, const std::string& key2, const std::string& context,
                           long position);
    void ShowEntry(const std::string& head, const std::string& body, const EntryInformation& information);
    void BringForward();
    void SaveSettings();
    bool ReadWindowPlacement(QRect& normal) const;
    void SaveWindowPlacement() const;
    void UpdateActions();
    QPoint CursorPosition() const;

    FrameEnvironment environment_;
    CTQPopupTrans2View* view_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QAction* pinAction_ = nullptr;
    QAction* dictionaryAction_ = nullptr;
    QAction* translationAction_ = nullptr;
    QTimer autoHide_;
    QTimer idle_;
    std::function<bool()> idleHandler_;

    std::string handedText_;
    std::string textToTranslate_;
    std::string pendingText_;
    std::string currentPiece_;
    std::size_t totalLength_ = 0;
    std::size_t doneLength_ = 0;
    int state_ = kIdle;
    bool analysing_ = false;
    bool stopRequest_ = false;
    short status_ = 0;
    bool fontAdded_ = false;
    bool phoneticStandIn_ = false;
    int phoneticFontId_ = -1;
    bool entryShown_ = false;
    std::pair<int, int> headRange_, pronunciationRange_, bodyRange_;
    LanguageComponent language_;
    std::unique_ptr<WordSearch> wordSearch_;
    DWORD pushPin_ = 1;
    DWORD autoTrans_ = 0;
    DWORD interlinear_ = 0;
    bool uiBusy_ = false;
    QPoint touchPoint_{-1, -1};
    std::string lastSource_, lastKey_, lastTranslation_;
    int placeholderStart_ = 0;
    int placeholderEnd_ = 0;
    bool saved_ = false;
};

// The WindowPlacement value: flags, show command, minimised x and y,
// maximised x and y, normal left, top, right and bottom.
std::string FormatWindowPlacement(const QRect& normal, bool maximised);
bool ParseWindowPlacement(const std::string& value, QRect& normal);

}  // namespace mv::touch
