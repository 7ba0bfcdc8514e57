#pragma once
// The example browser's main frame: the document, the main view and the
// text panes in the client area's splitters, the menus with their enabling,
// the edit commands routed to the active view, the close rules and the
// application's commands.

#include <map>
#include <memory>
#include <string>

#include <QMainWindow>

#include "examples/browser/document/browser_document.h"
#include "examples/browser/program/browser_frame_layout.h"
#include "platform/win32/types.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;

namespace mv::examples {

class CEngView;
class CJpnView;
class CMainView;
class CMemoView;
class CSubView;
class CPiloExampleBrowserApp;
class CBrowserToolBar;

class BrowserMainFrame final : public QMainWindow {
public:
    // Commands of the frame's menus.
    static constexpr UINT kCommandExit = 57665;
    static constexpr UINT kCommandAbout = 57664;
    static constexpr UINT kCommandCopyJapanese = 32777;
    static constexpr UINT kCommandCopyEnglish = 32787;
    static constexpr UINT kCommandCopyBoth = 32778;
    static constexpr UINT kCommandBookmarkList = 32808;
    static constexpr UINT kCommandMemoList = 32809;
    static constexpr UINT kCommandStacked = 32800;
    static constexpr UINT kCommandSideBySide = 32801;
    static constexpr UINT kCommandEnglishPane = 32802;
    static constexpr UINT kCommandMemoPane = 32803;
    static constexpr UINT kCommandFontJapanese = 32804;
    static constexpr UINT kCommandFontEnglish = 32805;
    static constexpr UINT kCommandFontMemo = 32806;
    static constexpr UINT kCommandInfoArea = 32810;
    static constexpr UINT kCommandViewToolBar = 59392;
    static constexpr UINT kCommandToolBarLabels = 34000;
    static constexpr UINT kCommandToolBarCustomize = 34001;
    static constexpr UINT kCommandSpeechStop = 32901;
    static constexpr UINT kCommandSpeechSettings = 32902;
    static constexpr UINT kCommandHelp = 57667;
    // What the speech agent is told.
    static constexpr LONG kSpeakStop = 56;
    static constexpr LONG kSpeakText = 13592;
    static constexpr LONG kSpeakSettings = 9;

    explicit BrowserMainFrame(CPiloExampleBrowserApp& app);
    ~BrowserMainFrame() override;

    // The application's commands (ID_INITIALIZE, ID_AUTOSEARCH) and the menus'.
    void OnCommand(UINT command);
    bool IsCommandEnabled(UINT command) const;

    // The close rules of the window's close and "終了": refused while a search
    // runs, while the editor shows a dialog, and when the user keeps a pending edit.
    bool CanClose();
    // Tab and Shift+Tab: the focus to the next or previous control of the
    // views, wrapping around.
    void CycleFocus(bool backwards);
    // Writes the window's rectangle, the pane sizes and the choices for the
    // next start, once per run (at close and at the session's end).
    void SaveWindowState();
    int StateWrites() const { return stateWrites_; }
    // The choices the next start reads.
    bool NextStacked() const { return nextStacked_; }
    bool NextEnglishPane() const { return nextEnglish_; }
    bool NextMemoPane() const { return nextMemo_; }

    CPiloExampleBrowserDoc& Document() { return *document_; }
    CMainView* MainView() const { return mainView_; }
    CJpnView* JapanesePane() const { return japanesePane_; }
    CEngView* EnglishPane() const { return englishPane_; }
    CMemoView* MemoPane() const { return memoPane_; }
    CBrowserToolBar* ToolBar() const { return toolBar_; }
    // The status bar's caps lock (0) and num lock (1) indicators.
    QLabel* LockIndicator(int lock) const { return locks_[lock]; }
    void UpdateLockIndicators();
    // A toolbar button's state on an idle turn.
    bool ToolBarCommandEnabled(UINT command) const;
    QSplitter* MainSplitter() const { return mainSplit_; }
    // The text area's splitter; null when the Japanese pane is alone.
    QSplitter* TextSplitter() const { return textSplit_; }
    bool Stacked() const { return layout_.stacked; }
    // The menu item of a command; null when the menus have none.
    QAction* Action(UINT command) const;
    // Menu 156 of the trees and the result list, each item enabled by the
    // frame's rules; the caller owns it.
    QMenu* CreateContextMenu();

    // What the frame has done so far, for the tests that drive it.
    int Initializations() const { return initializations_; }
    const std::string& LastAutoSearch() const { return lastAutoSearch_; }
    int AutoSearches() const { return autoSearches_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void BuildMenus();
    void CreateBars();
    // 32900: what the active pane has selected, to the speech agent.
    void ReadAloud();
    QAction* AddCommand(QMenu* menu, const char* text, UINT command, const QKeySequence& key = {});
    void UpdateMenu(QMenu* menu);
    // The stored or default rectangle on the work area, and the size limits.
    void PlaceWindow();
    void CreateClientArea();
    void InitializeViews();
    // The pane of the active view; null when it is the main view or none.
    CSubView* ActivePane() const;
    void ShowAboutBox();
    void CopyExampleTexts(UINT command);
    // A choice that takes effect at the next start: message 146.
    void TellChoiceForNextStart();
    // The checks of the layout menu's items.
    void UpdateChecks();
    // Right click in the main view: menu 156 at the point.
    void ShowContextMenu(const QPoint& point);

    CPiloExampleBrowserApp& app_;
    std::unique_ptr<CPiloExampleBrowserDoc> document_;
    BrowserFrameLayout layout_;
    CBrowserToolBar* toolBar_ = nullptr;
    QLabel* locks_[2] = {};
    QSplitter* mainSplit_ = nullptr;
    QSplitter* textSplit_ = nullptr;
    CMainView* mainView_ = nullptr;
    CJpnView* japanesePane_ = nullptr;
    CEngView* englishPane_ = nullptr;
    CMemoView* memoPane_ = nullptr;
    // The view that had the focus last: the main view or a pane.
    QWidget* activeView_ = nullptr;
    std::map<UINT, QAction*> actions_;
    bool nextStacked_ = true;
    bool nextEnglish_ = false;
    bool nextMemo_ = false;
    bool stateWritten_ = false;
    int stateWrites_ = 0;
    int initializations_ = 0;
    int autoSearches_ = 0;
    std::string lastAutoSearch_;
};

}  // namespace mv::examples
