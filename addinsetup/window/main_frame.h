#pragma once
// The add-in manager's main window: a fixed frame with menu 128, toolbar 129
// or 130 and the status bar around the form view. Every command is an action
// keyed by its number; the command table's rules enable and check them
// before a menu shows and after every poll tick.

#include <functional>
#include <map>
#include <memory>

#include <QMainWindow>
#include <QPoint>
#include <QRect>

#include "addinsetup/window/addin_setup_commands.h"
#include "addinsetup/window/dictionary_table.h"

class QAction;
class QMenu;
class QToolBar;

namespace mv::client {
class SessionEndWatcher;
}

namespace mv::addinsetup {

class CPiloAddinSetupView;

inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP_FINDER = 57670;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int kEnglishDictionaryFirst = 33000;
inline constexpr int kJapaneseDictionaryFirst = 33200;
inline constexpr char kWindowPositionSection[] = "WindowPosition";
inline constexpr int kPositionUnset = 30000;

// Where the frame goes for a stored position: centred on the screen when
// either value is unset, else pulled inside the work area less 300 pixels.
QPoint PlaceFrame(int x, int y, const QSize& size, const QRect& workArea, const QRect& screen);

class CMainFrame final : public QMainWindow {
public:
    // Toolbar 129 for product type 1, else 130.
    CMainFrame(AddinSetupCommands& commands, int productType, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CPiloAddinSetupView* View() const { return view_; }
    QAction* Action(int command) const;
    // The popups of the bar by position (0 file, 1 settings, 2 add-ins, 3 SS dictionary, 4 help).
    QMenu* BarPopup(int position) const;
    QMenu* GetEnglishDictionaryMenu() const { return englishMenu_; }
    QMenu* GetJapaneseDictionaryMenu() const { return japaneseMenu_; }
    QToolBar* ToolBar() const { return toolBar_; }
    int ToolBarResource() const { return toolBarResource_; }

    // The command table's rules on every action, from freshly read state words.
    void UpdateCommands();
    void GrayUnavailableMenus();
    void RestoreWindowPosition();
    void SaveWindowPosition();
    void BuildDictionaryMenus(DictionaryTable& table);
    // Marks position `k` of a dictionary submenu and clears the others.
    void CheckDictionaryItem(bool english, int k);
    void OnCommand(int command);
    // The desktop's log-out: the position saved and the document's resources released.
    bool QueryEndSession();
    // What a close does after the position is saved (the program ends or hides).
    void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenuBar();
    void BuildToolBar();
    QAction* MakeAction(int command, const QString& text);

    AddinSetupCommands& commands_;
    int toolBarResource_;
    CPiloAddinSetupView* view_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QMenu*> barPopups_;
    QMenu* englishMenu_ = nullptr;
    QMenu* japaneseMenu_ = nullptr;
    std::unique_ptr<client::SessionEndWatcher> sessionEnd_;
    std::function<void()> closeHandler_;
};

}  // namespace mv::addinsetup
