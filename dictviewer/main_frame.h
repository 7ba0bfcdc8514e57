#pragma once
// The dictionary viewer's only top-level window. It keeps what the look-up
// reads (the current language pair, the text waiting to be looked up, the
// busy flag), stores the pair and its placement per user, takes dropped
// text, offers the installed pairs in a menu from its engine button, and
// turns every request into the view's look-up command. Commands are posted:
// they run from the event loop after the caller has returned.

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include "clientbase/qt/window_utilities.h"
#include "dictviewer/dictviewer_commands.h"

class QMenu;

namespace mv::dictviewer {

class CMainFrame;
class CTZPopup2View;

inline constexpr char kViewerTitle[] = "マルチリンガル 翻訳辞書ビューワ";  // string 57344
inline constexpr char kDefaultEnginePair[] = "English to Japanese";

// The status bar's button that shows the current pair as a picture (or as
// its short text) and opens the pair menu.
class CMyEngineButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CMyEngineButton(CMainFrame& frame, QWidget* parent = nullptr);

    void SetEnginePairText(const std::string& pair);
    const std::string& EnginePair() const { return pair_; }
    QSize sizeHint() const override { return {28, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CMainFrame& frame_;
    std::string pair_;
};

class CMyStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit CMyStatusBar(CMainFrame& frame, QWidget* parent = nullptr);
    CMyEngineButton* Button() const { return button_; }

private:
    CMyEngineButton* button_;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    CMainFrame();
    ~CMainFrame() override;

    std::string GetEnginePair() const { return pair_; }
    void SetCurrentEnginePair(const std::string& pair) { pair_ = pair; }
    // Stores the text without leading and trailing U+0020, U+3000, CR and LF.
    void SetSourceText(const std::u16string& text);
    const std::u16string& GetSourceText() const { return sourceText_; }
    bool IsBusy() const { return busy_; }
    void SetBusy(bool busy) { busy_ = busy; }

    // Validate false: takes the pair as it is. Validate true: the installed
    // pair the request becomes; false (nothing changes) when there is none.
    // A failing engine locator throws its HRESULT.
    bool SelectEnginePair(const std::string& pair, bool validate);
    // The installed pairs from the engine locator; throws its HRESULT.
    void RefreshEnginePairs();
    const std::vector<std::string>& EnginePairs() const { return pairs_; }
    // The pair menu (a new menu, owned by the frame) and its showing at the
    // button; a failing locator shows nothing.
    QMenu* BuildEnginePairMenu();
    void ShowEnginePairMenu();

    // Posts the command; it runs from the event loop.
    void PostCommand(int command);
    // Runs the command now (what a posted command does when its turn comes).
    void OnCommand(int command);
    // Whether a posted command would run now.
    bool IsCommandEnabled(int command) const;

    // The client area: the view, which makes its control at once when asked.
    CTZPopup2View* CreateView(bool createControlNow);
    CTZPopup2View* View() const { return view_; }
    CMyStatusBar* StatusBar() const { return statusBar_; }
    // The text of the last drop.
    const std::string& LastDroppedText() const { return lastDropped_; }
    // What a drop of the text does: stored, then command 32782.
    void DropText(const std::string& text);

    // The desktop asks before its session ends: the frame posts itself a
    // close (refused with a beep while busy, like any close) and agrees.
    bool OnQueryEndSession();

    // Shows the window (restored when minimized), on top and active.
    void ActivateMainWindow();

    // The position and size a new frame takes.
    static client::ScreenRect InitialRect();
    // Where the frame sends the application's commands (about box, help).
    static void SetApplicationCommands(std::function<void(int)> handler);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void SaveState();

    std::string pair_ = kDefaultEnginePair;
    std::u16string sourceText_;
    bool busy_ = false;
    std::vector<std::string> pairs_;
    CMyStatusBar* statusBar_ = nullptr;
    CTZPopup2View* view_ = nullptr;
    std::string lastDropped_;
    QPointer<QMenu> pairMenu_;
    bool saved_ = false;
};

}  // namespace mv::dictviewer
