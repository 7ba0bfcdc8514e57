/*
 * Builds the main form from a table of control rows and presents it as three pages by showing and
 * hiding controls of one widget. Clicks, menu commands and list choices end in calls on
 * AddinSetupCommands or in the dictionary settings. A timer rereads the state for the settings and
 * add-in pages, and RunLocked halts it while an operation runs. Some control ids serve two pages,
 * so the current tab decides what a click means. After construction OnInitialUpdate must run to
 * fill the pages and start the timer; OnDestroy stops it and stores the tab.
 */
#include "addinsetup/window/addin_setup_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QThread>
#include <QTimerEvent>

#include "addinsetup/component_list.h"
#include "addinsetup/window/addin_dialogs.h"
#include "addinsetup/window/command_rules.h"
#include "addinsetup/window/form_units.h"
#include "addinsetup/window/main_frame.h"
#include "addinsetup/window/window_tables.h"
#include "clientbase/appbase/shared_pref_files.h"

namespace mv::addinsetup {

namespace {

// In tab index order; NextPage wraps round over the same number of pages.
constexpr const char* kTabNames[3] = {"設定", "アドイン", "ＳＳ辞典"};
// This table and the two below are parallel, indexed by application row: row 3 uses check box
// 1064, menu command 32830 and text 22004. Boxes 1061 and 1064 also serve the settings page as the
// web and mail switches.
constexpr int kAddinChecks[kApplicationRows] = {1061, 1062, 1063, 1064, 1065, 1066, 1067};
constexpr int kAddinToggles[kApplicationRows] = {32825, 32826, 32827, 32830, 32828, 32829, 32831};
constexpr int kAddinTexts[kApplicationRows] = {22001, 22002, 22003, 22004, 22005, 22006, 22007};
// The buttons DisableHiddenButtons looks after. A new push button on any page belongs here, or it
// stays enabled while hidden.
constexpr int kPageButtons[] = {1000, 1002, 1004, 1006, 1008, 1010, 1012, 1014, 1031, 1036};
// Searched from the front by FocusFirstEnabledControl, so the order decides which control gets the
// focus.
constexpr int kFocusOrder[] = {1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1069, 1070,
                               1000, 1002, 1004, 1006, 1008, 1010, 1012, 1014, 1031};
// The settings page's buttons and the commands they share.
const std::map<int, int> kSettingsButtons = {{1004, 32815}, {1006, 32817}, {1008, 32821}, {1010, 32773},
                                             {1012, 32824}, {1014, 32823}, {1031, 32822}};

}  // namespace

CPiloAddinSetupView::CPiloAddinSetupView(AddinSetupCommands& commands, CMainFrame* frame, QWidget* parent)
    : QWidget(parent), commands_(commands), frame_(frame) {
    const QFont font = AddinFormFont();
    // Set before any control is made, so the children inherit the font by which their rectangles
    // are computed.
    setFont(font);
    for (int i = 0; i < kWindowFormRowCount; ++i) {
        const WindowFormRow& row = kWindowFormRows[i];
        const QString text = QString::fromUtf8(row.text);
        const QRect rect = DialogUnitsToPixels(font, row.x, row.y, row.width, row.height);
        QWidget* control = nullptr;
        switch (row.kind) {
            case FormControlKind::kTab: {
                // The tab control: its bar and the pane the page controls lie on.
                tabPane_ = new QFrame(this);
                static_cast<QFrame*>(tabPane_)->setFrameShape(QFrame::StyledPanel);
                tabs_ = new QTabBar(this);
                tabs_->setDrawBase(false);
                for (const char* name : kTabNames) tabs_->addTab(QString::fromUtf8(name));
                const int barHeight = tabs_->sizeHint().height();
                tabs_->setGeometry(rect.x(), rect.y(), rect.width(), barHeight);
                // The pane starts one pixel inside the bar so that their edges join. With a height
                // of 200 and a bar of 24, it begins at 23 and is 177 high, ending at 200 as the
                // table asks.
                tabPane_->setGeometry(rect.x(), rect.y() + barHeight - 1, rect.width(), rect.height() - barHeight + 1);
                control = tabs_;
                break;
            }
            case FormControlKind::kGroup: control = new QGroupBox(text, this); break;
            case FormControlKind::kStatus:
            case FormControlKind::kLabel: {
                auto* label = new QLabel(text, this);
                label->setTextFormat(Qt::PlainText);
                control = label;
                break;
            }
            case FormControlKind::kButton: {
                auto* button = new QPushButton(text, this);
                const int id = row.id;
                connect(button, &QPushButton::clicked, this, [this, id] { OnControl(id); });
                control = button;
                break;
            }
            case FormControlKind::kCheck: {
                auto* check = new QCheckBox(text, this);
                const int id = row.id;
                // `clicked` comes from the user's action and not from setChecked, so the Show
                // functions can set the box without starting an operation.
                connect(check, &QCheckBox::clicked, this, [this, id] { OnControl(id); });
                control = check;
                break;
            }
            case FormControlKind::kRadio: {
                auto* radio = new PlainRadioButton(text, this);
                // Qt's own exclusivity would refuse to clear the marked button, but ShowWebState
                // has to clear both when the state is 0. The code therefore sets the pair by hand.
                radio->setAutoExclusive(false);
                const int id = row.id;
                connect(radio, &QRadioButton::clicked, this, [this, id] { OnControl(id); });
                control = radio;
                break;
            }
            case FormControlKind::kList: {
                auto* list = new QComboBox(this);
                const bool english = row.id == 1083;
                // `activated` is raised by the user's choice only; filling the list or setting its
                // index in code writes nothing back.
                connect(list, &QComboBox::activated, this, [this, english] { OnDictionaryList(english); });
                control = list;
                break;
            }
        }
        control->setObjectName(QStringLiteral("control%1").arg(row.id));
        // The tab bar got its geometry above. A list takes its width from the table but its height
        // from the combo box itself, since the table's height need not suit a closed list.
        if (row.kind != FormControlKind::kTab) control->setGeometry(row.kind == FormControlKind::kList
                                                                        ? QRect(rect.topLeft(), QSize(rect.width(), control->sizeHint().height()))
                                                                        : rect);
        controls_[row.id] = control;
    }
    // The pane and the group box lie below the page controls.
    if (QWidget* group = Control(1034)) group->lower();
    if (tabPane_) tabPane_->lower();
    // Bound to the click and not to a change of index, so BeginPage can set the current tab
    // without coming back here. A click beside the tabs gives -1 and is ignored.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0 || index == CurrentTab()) return;
        if (index == kSettingsTab) ShowSettingsPage();
        else if (index == kAddinTab) ShowAddinPage();
        else ShowDictionaryPage();
    });
    tabs_->setFocusPolicy(Qt::TabFocus);
    const QRect form = DialogUnitsToPixels(font, 0, 0, 228, 202);
    setFixedSize(form.size());
    // Installed on the application so that Ctrl+Tab is caught before the focused child control
    // handles it.
    qApp->installEventFilter(this);
    // The callback holds a bare pointer to this view, which is why the destructor clears it.
    commands_.SetViewNotifier([this](int hint) { OnUpdate(hint); });
}

CPiloAddinSetupView::~CPiloAddinSetupView() {
    // Comes first because it still needs the tab bar and the commands to store the current tab.
    OnDestroy();
    commands_.SetViewNotifier(nullptr);
    qApp->removeEventFilter(this);
}

// Gives null for an id not in the table. The typed accessors below also give null when the control
// is of another class.
QWidget* CPiloAddinSetupView::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}
QCheckBox* CPiloAddinSetupView::Check(int id) const { return qobject_cast<QCheckBox*>(Control(id)); }
QRadioButton* CPiloAddinSetupView::Radio(int id) const { return qobject_cast<QRadioButton*>(Control(id)); }
QComboBox* CPiloAddinSetupView::List(int id) const { return qobject_cast<QComboBox*>(Control(id)); }
int CPiloAddinSetupView::CurrentTab() const { return tabs_->currentIndex(); }

void CPiloAddinSetupView::OnInitialUpdate() {
    // Every page once, the stored one last.
    const int tab = commands_.GetTabStatus();
    // Running every page fills its controls and the menus that depend on it, even if the user
    // never opens it. The stored page must come last, since each call makes its own page the
    // visible one.
    if (tab == kAddinTab) {
        ShowSettingsPage();
        ShowDictionaryPage();
        ShowAddinPage();
    } else if (tab == kDictionaryTab) {
        ShowSettingsPage();
        ShowAddinPage();
        ShowDictionaryPage();
    } else {
        ShowDictionaryPage();
        ShowAddinPage();
        ShowSettingsPage();
    }
    if (frame_) frame_->GrayUnavailableMenus();
    commands_.CleanUpRegistrations();
    StartPolling();
    if (frame_) frame_->RestoreWindowPosition();
}

void CPiloAddinSetupView::OnDestroy() {
    // The destructor calls this again after any earlier call. The flag makes the second call do
    // nothing and also keeps StartPolling from setting a new timer after the end.
    if (destroyed_) return;
    destroyed_ = true;
    StopPolling();
    commands_.SetTabStatus(CurrentTab());
}

void CPiloAddinSetupView::StartPolling() {
    // The id doubles as the running mark: 0 means no timer, so repeated calls never start a second
    // one.
    if (pollTimer_ == 0 && !destroyed_) pollTimer_ = startTimer(kPollTimerPeriod);
}

void CPiloAddinSetupView::StopPolling() {
    if (pollTimer_ != 0) killTimer(pollTimer_);
    pollTimer_ = 0;
}

// Operations may open dialogs with their own event loop, in which the timer would otherwise keep
// firing and repaint controls halfway through a change. Calls may nest.
void CPiloAddinSetupView::RunLocked(const std::function<void()>& operation) {
    ++locksTaken_;
    ++lockDepth_;
    StopPolling();
    try {
        operation();
    } catch (const mv::client::RegistryEntryNotFound&) {
        // A key the operation needs cannot be had: it ends, the poll goes on.
    }
    // Tested before the decrement: an inner call ends at depth 2 and leaves the timer off, and
    // only the outermost, at depth 1, starts it again.
    if (lockDepth_ == 1) StartPolling();
    --lockDepth_;
}

void CPiloAddinSetupView::timerEvent(QTimerEvent* event) {
    // Timers that belong to the base class are passed on. The test for 0 keeps a stopped poll from
    // matching.
    if (event->timerId() != pollTimer_ || pollTimer_ == 0) {
        QWidget::timerEvent(event);
        return;
    }
    OnPollTick();
}

void CPiloAddinSetupView::OnPollTick() {
    try {
        // The dictionary page has nothing to poll, but the frame's commands are refreshed on every
        // tab.
        if (CurrentTab() == kSettingsTab) PollSettingsPage();
        else if (CurrentTab() == kAddinTab) PollAddinPage();
        if (frame_) frame_->UpdateCommands();
    } catch (const mv::client::RegistryEntryNotFound&) {
        // The state's key cannot be had this second; the next tick reads it again.
    }
}

bool CPiloAddinSetupView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
    if (!(key->modifiers() & Qt::ControlModifier)) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Limits the shortcut to this view and its children; in a dialog, Ctrl+Tab keeps its usual
    // meaning.
    if (!widget || (widget != this && !isAncestorOf(widget))) return false;
    // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both go backwards.
    NextPage(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
    return true;
}

void CPiloAddinSetupView::NextPage(bool backwards) {
    // Going back adds 2 instead of subtracting 1, which keeps the value from turning negative:
    // from tab 0, (0 + 2) % 3 is 2.
    const int next = (CurrentTab() + (backwards ? 2 : 1)) % 3;
    if (next == kSettingsTab) ShowSettingsPage();
    else if (next == kAddinTab) ShowAddinPage();
    else ShowDictionaryPage();
}

void CPiloAddinSetupView::SetText(int id, const char* text) {
    // An unknown id is ignored, and so is a control with no caption of its own, such as a list.
    if (QWidget* control = Control(id)) {
        const QString value = QString::fromUtf8(text);
        if (auto* label = qobject_cast<QLabel*>(control)) label->setText(value);
        else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(value);
        else if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(value);
    }
}

void CPiloAddinSetupView::BeginPage(int tab, int groupText, const std::set<int>& shown) {
    tabs_->setCurrentIndex(tab);
    SetText(1034, WindowString(groupText));
    for (const auto& [id, control] : controls_) {
        // These two belong to all pages and keep their visibility; 1034 is the group box whose
        // title was just changed.
        if (id == 1033 || id == 1034) continue;
        // Every other control is decided here, so an id missing from `shown` disappears from the
        // page.
        if (shown.count(id)) {
            control->setAttribute(Qt::WA_ShowWithoutActivating);
            control->show();
        } else {
            control->hide();
        }
    }
    update();
}

void CPiloAddinSetupView::DisableHiddenButtons() {
    for (int id : kPageButtons) {
        // isHidden is true only for a control hidden explicitly. During the first update the
        // window may not be on screen yet, and a test for visibility would then disable every
        // button.
        if (QWidget* button = Control(id); button && button->isHidden()) button->setEnabled(false);
    }
}

void CPiloAddinSetupView::FocusFirstEnabledControl() {
    for (int id : kFocusOrder) {
        QWidget* control = Control(id);
        // Only the enabled state is tested, which is why the pages call DisableHiddenButtons
        // first.
        if (control && control->isEnabled()) {
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// The settings page.

void CPiloAddinSetupView::ShowSettingsPage() {
    BeginPage(kSettingsTab, 21101,
              {1061, 1071, 1072, 1004, 1064, 1006, 1021, 1008, 1022, 1010, 1023, 1012, 1024, 1014, 1030, 1031});
    // The shared check boxes get their captions at each page change, because the add-in page
    // writes application names on them.
    SetText(1061, WindowString(21201));
    SetText(1064, WindowString(21202));
    SetText(1021, WindowString(21005));
    SetText(1022, WindowString(21006));
    SetText(1023, WindowString(21007));
    SetText(1024, WindowString(21008));
    SetText(1030, WindowString(21009));
    SetText(1035, WindowString(21010));
    SetText(1071, "Chromium");
    SetText(1072, "Firefox");
    for (int id : {1004, 1006, 1008, 1010, 1012, 1014, 1031, 1036}) SetText(id, WindowString(21102));
    // These stored values are what PollSettingsPage compares with, so they must match what the
    // calls below put on the screen.
    web_ = commands_.GetWebTranslationState();
    mail_ = commands_.GetMailTranslationState();
    // A result of -1 survives the trip through DWORD: it is kept as 0xFFFFFFFF and becomes -1
    // again in the cast for ShowComponentState.
    prefs_ = static_cast<DWORD>(commands_.IsPrefsEditorPresent());
    extras_ = commands_.GetBrowserExtrasState();
    speech_ = static_cast<DWORD>(commands_.IsSpeechAgentPresent());
    ShowWebState(web_);
    ShowMailState(mail_);
    ShowComponentState(static_cast<int>(prefs_), 1021, 1008, 0);
    ShowComponentState(static_cast<int>(extras_), 1022, 1010, 0);
    // This component and the next have no state to query. The constant 1 enables them, and the
    // poll leaves them alone.
    ShowComponentState(1, 1023, 1012, 0);
    ShowComponentState(1, 1024, 1014, 0);
    ShowComponentState(static_cast<int>(speech_), 1030, 1031, 0);
    // Must follow the state calls, since a state of -1 hides a button without disabling it.
    DisableHiddenButtons();
    FocusFirstEnabledControl();
}

void CPiloAddinSetupView::ShowWebState(DWORD state) {
    QCheckBox* web = Check(1061);
    QRadioButton* first = Radio(1071);
    QRadioButton* second = Radio(1072);
    QWidget* details = Control(1004);
    // Nothing is present, so the marks are cleared and the whole group is switched off.
    if (state == 0) {
        web->setChecked(false);
        first->setChecked(false);
        second->setChecked(false);
        web->setEnabled(false);
        first->setEnabled(false);
        second->setEnabled(false);
        details->setEnabled(false);
    } else if (state & 2) {
        // While translation runs, the radios show the browser in use but cannot be changed, and
        // the details button is off. Only the check box stays usable, to stop it.
        first->setChecked((state & 0x80) != 0);
        second->setChecked((state & 0x80) == 0);
        web->setChecked(true);
        web->setEnabled(true);
        first->setEnabled(false);
        second->setEnabled(false);
        details->setEnabled(false);
    } else {
        // Present but stopped: 0x81 marks the first browser and turns the details button off,
        // while 1 marks the second and turns it on.
        const bool firstBrowser = (state & 0x80) != 0;
        first->setChecked(firstBrowser);
        second->setChecked(!firstBrowser);
        details->setEnabled(!firstBrowser);
        web->setChecked(false);
        web->setEnabled(true);
        first->setEnabled(true);
        // The second browser can be chosen only if it is installed, even when the state already
        // marks it.
        second->setEnabled(commands_.IsSecondBrowserInstalled());
    }
}

void CPiloAddinSetupView::ShowMailState(DWORD state) {
    QCheckBox* mail = Check(1064);
    QWidget* details = Control(1006);
    if (state == 0) {
        mail->setChecked(false);
        mail->setEnabled(false);
        // The details button is available only while mail translation is present and stopped.
        details->setEnabled(false);
    } else if (state & 2) {
        mail->setChecked(true);
        mail->setEnabled(true);
        details->setEnabled(false);
    } else {
        mail->setChecked(false);
        mail->setEnabled(true);
        details->setEnabled(true);
    }
}

void CPiloAddinSetupView::ShowComponentState(int state, int label, int button, int check) {
    QWidget* text = Control(label);
    QWidget* details = Control(button);
    QCheckBox* box = check ? Check(check) : nullptr;
    // Has to come before the bit tests: -1 has all bits set and would otherwise pass for a running
    // component. BeginPage shows the hidden controls again when the page is next opened.
    if (state == -1) {
        text->hide();
        details->hide();
        if (box) box->hide();
    } else if (state == 0) {
        text->setEnabled(false);
        details->setEnabled(false);
        if (box) {
            box->setEnabled(false);
            box->setChecked(false);
        }
    } else if (state & 2) {
        text->setEnabled(true);
        details->setEnabled(true);
        if (box) {
            box->setEnabled(true);
            box->setChecked(true);
        }
    } else if (state & 1) {
        text->setEnabled(true);
        details->setEnabled(true);
        if (box) {
            box->setEnabled(true);
            box->setChecked(false);
        }
    }
}

void CPiloAddinSetupView::PollSettingsPage() {
    // Everything is read before anything is shown. If one read throws RegistryEntryNotFound, the
    // page and the stored values stay as they were until the next tick.
    const DWORD web = commands_.GetWebTranslationState();
    const DWORD mail = commands_.GetMailTranslationState();
    const DWORD prefs = static_cast<DWORD>(commands_.IsPrefsEditorPresent());
    const DWORD extras = commands_.GetBrowserExtrasState();
    const DWORD speech = static_cast<DWORD>(commands_.IsSpeechAgentPresent());
    // Controls are touched only on a change, and the new value is stored in the same step.
    if (web != web_) ShowWebState(web_ = web);
    if (mail != mail_) ShowMailState(mail_ = mail);
    if (prefs != prefs_) ShowComponentState(static_cast<int>(prefs_ = prefs), 1021, 1008, 0);
    if (extras != extras_) ShowComponentState(static_cast<int>(extras_ = extras), 1022, 1010, 0);
    if (speech != speech_) ShowComponentState(static_cast<int>(speech_ = speech), 1030, 1031, 0);
}

void CPiloAddinSetupView::WaitForInstance(const char* mutexName) {
    // Blocks the interface at most 16 x 100 ms while the proxy starts.
    for (int i = 0; i < 16; ++i) {
        // Returns as soon as the mutex is seen. After the last try it simply ends, and the caller
        // shows whatever state it then reads.
        if (commands_.IsInstanceRunning(mutexName) == 1) return;
        QThread::msleep(100);
    }
}

void CPiloAddinSetupView::OnUpdate(int hint) {
    // On other tabs the hint can be dropped, because ShowSettingsPage reads all states afresh when
    // it opens.
    if (CurrentTab() != kSettingsTab) return;
    switch (hint) {
        // Switching on waits for the proxy and then falls through to the reading of the state;
        // read at once, the state could still say stopped. Switching off needs no wait.
        case kViewHintWebOn: WaitForInstance(kWebProxyMutexName); [[fallthrough]];
        case kViewHintWebOff: ShowWebState(web_ = commands_.GetWebTranslationState()); break;
        case kViewHintMailOn: WaitForInstance(kMailProxyMutexName); [[fallthrough]];
        case kViewHintMailOff: ShowMailState(mail_ = commands_.GetMailTranslationState()); break;
        default: break;
    }
}

void CPiloAddinSetupView::ChooseBrowser(int type) {
    QRadioButton* chosen = Radio(type == 1 ? 1071 : 1072);
    if (chosen->isChecked()) return;
    RunLocked([this, type] {
        // Both radios are set because they do not exclude each other on their own. The details
        // button follows the rule in ShowWebState for a stopped proxy: off for the first browser,
        // on for the second.
        Radio(1071)->setChecked(type == 1);
        Radio(1072)->setChecked(type != 1);
        Control(1004)->setEnabled(type != 1);
        commands_.SetBrowserType(type);
    });
}

// The add-in page.

void CPiloAddinSetupView::ShowAddinPage() {
    std::set<int> shown(std::begin(kAddinChecks), std::end(kAddinChecks));
    shown.insert(1035);
    shown.insert(1036);
    BeginPage(kAddinTab, 22101, shown);
    for (int row = 0; row < kApplicationRows; ++row) SetText(kAddinChecks[row], WindowString(kAddinTexts[row]));
    SetText(1035, WindowString(22010));
    SetText(1036, WindowString(22102));
    Control(1035)->setEnabled(true);
    // The other pages hide this button and DisableHiddenButtons then turns it off, so it has to be
    // enabled again here.
    Control(1036)->setEnabled(true);
    for (int row = 0; row < kApplicationRows; ++row) {
        applications_[row] = commands_.GetApplicationStatus(row);
        ShowAddinState(applications_[row], kAddinChecks[row], kAddinToggles[row]);
    }
    DisableHiddenButtons();
    FocusFirstEnabledControl();
}

void CPiloAddinSetupView::ShowAddinState(DWORD state, int check, int command) {
    QCheckBox* box = Check(check);
    // The menu item is kept in step with the box. Without a frame only the box is set.
    QAction* item = frame_ ? frame_->Action(command) : nullptr;
    // Neither bit set means the application is absent. Bit 2 alone decides the mark, so 2 and 3
    // both show as registered, while 1 is present without its add-in.
    if ((state & 3) == 0) {
        box->setEnabled(false);
        box->setChecked(false);
        if (item) {
            item->setEnabled(false);
            item->setChecked(false);
        }
    } else if (state & 2) {
        box->setEnabled(true);
        if (!box->isChecked()) box->setChecked(true);
        if (item) {
            item->setEnabled(true);
            item->setChecked(true);
        }
    } else {
        box->setEnabled(true);
        if (box->isChecked()) box->setChecked(false);
        if (item) {
            item->setEnabled(true);
            item->setChecked(false);
        }
    }
}

void CPiloAddinSetupView::PollAddinPage() {
    for (int row = 0; row < kApplicationRows; ++row) {
        applications_[row] = commands_.GetApplicationStatus(row);
        // Applied at each tick without comparing. A box the user has clicked thus falls back to
        // the real state if the installation did not take effect.
        ShowAddinState(applications_[row], kAddinChecks[row], kAddinToggles[row]);
    }
}

void CPiloAddinSetupView::ToggleAddinCheck(int row, bool checked) {
    RunLocked([this, row, checked] {
        // `checked` is the state after the click, so a mark just set means install.
        if (checked) commands_.InstallAddins(row);
        else commands_.RemoveAddins(row);
    });
}

// The SS dictionary page.

void CPiloAddinSetupView::ShowDictionaryPage() {
    BeginPage(kDictionaryTab, 22201, {1083, 1084, 1085, 1086});
    QComboBox* english = List(1083);
    QComboBox* japanese = List(1084);
    const QString none = QString::fromUtf8(WindowString(22202));
    for (QComboBox* list : {english, japanese}) {
        list->clear();
        // Item 0 stands for no dictionary, which shifts the entries by one: entry 0 is item 1.
        list->addItem(none);
        list->setCurrentIndex(0);
    }
    // Emptied even when the viewer is missing, so that the menus built at the end do not keep
    // entries from an earlier visit.
    dictionaries_.entries.clear();
    if (IsLocalServerPresent(std::string(kDictionaryViewerProgID)) == 1) {
        english->setEnabled(true);
        japanese->setEnabled(true);
        ReadDictionaryTable(dictionaries_);
        for (const DictionaryEntry& entry : dictionaries_.entries) {
            const QString text = QString::fromStdString(DictionaryEntryText(entry));
            english->addItem(text);
            japanese->addItem(text);
        }
        // Adding 1 turns an entry index into an item index: a choice of 2 selects item 3, and -1
        // selects item 0.
        english->setCurrentIndex(ReadEnglishChoice(dictionaries_) + 1);
        japanese->setCurrentIndex(ReadJapaneseChoice(dictionaries_) + 1);
    } else {
        english->setEnabled(false);
        japanese->setEnabled(false);
    }
    if (frame_) frame_->BuildDictionaryMenus(dictionaries_);
}

void CPiloAddinSetupView::OnDictionaryList(bool english) {
    const int s = List(english ? 1083 : 1084)->currentIndex();
    if (s != -1 && frame_) frame_->CheckDictionaryItem(english, s);
    // The way back subtracts 1: item 3 is stored as entry 2, and item 0 as -1 for no dictionary.
    if (english) WriteEnglishChoice(dictionaries_, s - 1);
    else WriteJapaneseChoice(dictionaries_, s - 1);
}

void CPiloAddinSetupView::OnDictionaryMenu(bool english, int k) {
    if (frame_) frame_->CheckDictionaryItem(english, k);
    // Setting the index in code does not raise `activated`, so OnDictionaryList does not run and
    // write the choice a second time.
    List(english ? 1083 : 1084)->setCurrentIndex(k);
    if (english) WriteEnglishChoice(dictionaries_, k - 1);
    else WriteJapaneseChoice(dictionaries_, k - 1);
}

// Commands and page controls.

void CPiloAddinSetupView::OnControl(int id) {
    // The tab is needed to read the id: 1061 switches web translation on the settings page but
    // stands for application row 0 on the add-in page.
    const int tab = CurrentTab();
    if (tab == kSettingsTab) {
        if (const auto button = kSettingsButtons.find(id); button != kSettingsButtons.end()) {
            OnCommand(button->second);
        } else if (id == 1061 || id == 1064) {
            // By the time `clicked` arrives the box already shows the new state, so a marked box
            // means switch on.
            const bool checked = Check(id)->isChecked();
            RunLocked([this, id, checked] {
                if (id == 1061) checked ? commands_.EnableWebTranslation() : commands_.DisableWebTranslation();
                else checked ? commands_.EnableMailTranslation() : commands_.DisableMailTranslation();
            });
        } else if (id == 1071 || id == 1072) {
            ChooseBrowser(id == 1071 ? 1 : 2);
        }
    } else if (tab == kAddinTab) {
        if (id == 1036) {
            RunLocked([this] { commands_.ShowSupportedApplications(); });
            return;
        }
        for (int row = 0; row < kApplicationRows; ++row) {
            if (kAddinChecks[row] == id) ToggleAddinCheck(row, Check(id)->isChecked());
        }
    }
}

bool CPiloAddinSetupView::OnCommand(int command) {
    // Returns true when the command was taken, even if the operation behind it failed, and false
    // for one that has no row in the table or is not handled here.
    const WindowCommandRow* row = FindCommandRow(command);
    if (!row) return false;
    // Drops the operation's result, since the operations report their own failures, and holds the
    // poll for as long as they run.
    auto locked = [this](const std::function<int()>& operation) { RunLocked([&operation] { operation(); }); };
    switch (command) {
        case 32800: locked([this] { return commands_.EnableWebTranslation(); }); return true;
        case 32801: locked([this] { return commands_.DisableWebTranslation(); }); return true;
        // ChooseBrowser takes the lock itself and only when the choice changes, so none is taken
        // here.
        case 32802: ChooseBrowser(1); return true;
        case 32803: ChooseBrowser(2); return true;
        case 32815: locked([this] { return commands_.ShowWebConfiguration(); }); return true;
        case 32771: locked([this] { return commands_.EnableMailTranslation(); }); return true;
        case 32772: locked([this] { return commands_.DisableMailTranslation(); }); return true;
        case 32817: locked([this] { return commands_.ShowMailConfiguration(); }); return true;
        case 32821: locked([this] { return commands_.ShowPreferencesEditor(); }); return true;
        case 32773: locked([this] { return commands_.EditIEContextMenu(); }); return true;
        case 32774: locked([this] { return commands_.RemoveIEContextMenu(); }); return true;
        case 32824: locked([this] { return commands_.EditPanelStartSetting(); }); return true;
        case 32823: locked([this] { return commands_.RelocateUserDataFolder(); }); return true;
        case 32822: locked([this] { return commands_.ShowSpeechSettings(); }); return true;
        case 32808: commands_.ShowSupportedApplications(); return true;
        case 32807:
            RunLocked([this] {
                CAddinVersionDlg dialog(commands_, window());
                // exec returns only when the dialog is closed, so the poll rests for as long as
                // the versions are on view.
                dialog.exec();
            });
            return true;
        default: break;
    }
    if (row->rule == CommandRule::kAppToggle) {
        // The item's mark before the choice decides; the next update puts the document's state back.
        QAction* item = frame_ ? frame_->Action(command) : nullptr;
        if (!item) return true;
        // A checkable action flips its mark before it reports the trigger, so isChecked() would
        // give the new state; the mark from before is read from the property.
        const bool wasChecked = item->property("mvWasChecked").toBool();
        RunLocked([this, row, item, wasChecked] {
            if (wasChecked) {
                commands_.RemoveAddins(row->application);
                item->setChecked(false);
            } else {
                commands_.InstallAddins(row->application);
                item->setChecked(true);
            }
        });
        return true;
    }
    if (row->rule == CommandRule::kAppInstall || row->rule == CommandRule::kTaroInstall) {
        // The row number comes from the command table, so the install commands of all applications
        // share this one branch.
        locked([this, row] { return commands_.InstallAddins(row->application); });
        return true;
    }
    if (row->rule == CommandRule::kAppRemove) {
        locked([this, row] { return commands_.RemoveAddins(row->application); });
        return true;
    }
    return false;
}

}  // namespace mv::addinsetup
