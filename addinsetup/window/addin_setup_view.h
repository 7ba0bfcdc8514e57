#pragma once
// The add-in manager's form view: the tab control with its three pages
// (settings, add-ins, SS dictionary) on the controls of form 101, the poll
// of the document's state once a second and the lock that pauses it while a
// command runs.

#include <functional>
#include <map>
#include <set>

#include <QRadioButton>
#include <QWidget>

#include "addinsetup/window/addin_setup_commands.h"
#include "addinsetup/window/dictionary_table.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QTabBar;

namespace mv::addinsetup {

class CMainFrame;

inline constexpr int kSettingsTab = 0;
inline constexpr int kAddinTab = 1;
inline constexpr int kDictionaryTab = 2;
inline constexpr int kPollTimerPeriod = 1000;

// A radio button that only its handler marks.
class PlainRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

class CPiloAddinSetupView final : public QWidget {
public:
    CPiloAddinSetupView(AddinSetupCommands& commands, CMainFrame* frame, QWidget* parent = nullptr);
    ~CPiloAddinSetupView() override;

    // Builds the pages, grays the unavailable menus, cleans up the
    // registrations, starts the poll and places the frame.
    void OnInitialUpdate();
    // Stops the poll and stores the current tab; once.
    void OnDestroy();

    void ShowSettingsPage();
    void ShowAddinPage();
    void ShowDictionaryPage();
    void PollSettingsPage();
    void PollAddinPage();
    // One tick of the poll timer: the current page, then the command rules.
    void OnPollTick();
    int CurrentTab() const;
    void NextPage(bool backwards);

    void StartPolling();
    void StopPolling();
    bool Polling() const { return pollTimer_ != 0; }
    // Runs the operation under the view's lock with the poll paused.
    void RunLocked(const std::function<void()>& operation);
    int LocksTaken() const { return locksTaken_; }

    // The document's hint after a proxy switch.
    void OnUpdate(int hint);
    // A command of the view's table (menus, toolbar); false when not the view's.
    bool OnCommand(int command);
    void OnControl(int id);
    void OnDictionaryList(bool english);
    void OnDictionaryMenu(bool english, int k);

    QWidget* Control(int id) const;
    QCheckBox* Check(int id) const;
    QRadioButton* Radio(int id) const;
    QComboBox* List(int id) const;
    QTabBar* Tabs() const { return tabs_; }
    const DictionaryTable& Dictionaries() const { return dictionaries_; }

    void ShowWebState(DWORD state);
    void ShowMailState(DWORD state);
    void ShowComponentState(int state, int label, int button, int check);
    void ShowAddinState(DWORD state, int check, int command);

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BeginPage(int tab, int groupText, const std::set<int>& shown);
    void DisableHiddenButtons();
    void FocusFirstEnabledControl();
    void SetText(int id, const char* text);
    void ChooseBrowser(int type);
    void ToggleAddinCheck(int row, bool checked);
    void WaitForInstance(const char* mutexName);

    AddinSetupCommands& commands_;
    CMainFrame* frame_;
    std::map<int, QWidget*> controls_;
    QTabBar* tabs_ = nullptr;
    QWidget* tabPane_ = nullptr;
    bool building_ = false;
    bool destroyed_ = false;
    int lockDepth_ = 0;
    int locksTaken_ = 0;
    int pollTimer_ = 0;
    // The settings page's cache: web, mail, editor, context menu, speech.
    DWORD web_ = 0;
    DWORD mail_ = 0;
    DWORD prefs_ = 0;
    DWORD extras_ = 0;
    DWORD speech_ = 0;
    // The add-in page's cache.
    DWORD applications_[kApplicationRows] = {};
    DictionaryTable dictionaries_;
};

}  // namespace mv::addinsetup
