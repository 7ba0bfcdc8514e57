// The add-in manager's main window offscreen: the settings and add-in pages,
// the command table, tabs, frame placement, menus and the information dialogs.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "addinsetup/app_profile.h"
#include "addinsetup/window/addin_dialogs.h"
#include "addinsetup/window/addin_setup_view.h"
#include "addinsetup/window/command_rules.h"
#include "addinsetup/window/main_frame.h"
#include "addinsetup/window/tests/scripted_commands.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup {
namespace {

using client::testing::QtTest;
using testing::ScriptedCommands;

// Counts the property changes of a page's widgets: marks and enabling.
class ChangeCounter final : public QObject {
public:
    // Watches only the descendants that exist at this moment, not the root itself or widgets added
    // later. Make it after Open(), so that the first filling of the page is not counted.
    explicit ChangeCounter(QWidget* root) {
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            widget->installEventFilter(this);
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                // Marks are counted through the signal, because a change of mark is not among the
                // events filtered below.
                connect(button, &QAbstractButton::toggled, this, [this] { ++changes; });
            }
        }
    }
    int changes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange || event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            ++changes;
        }
        // False lets the event go on to the widget, so counting does not alter what is being
        // measured.
        return false;
    }
};

// Each test sets the scripted words first and then calls Open(), which builds the frame and runs
// the view's first update. The frame keeps a reference to commands_, so commands_ is declared
// first and destroyed last.
class AddinWindowTest : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        // Clears what an earlier test stored, such as a window position, so that tests do not
        // depend on their order.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance");
    }
    void TearDown() override {
        // The frame's widgets have to go before the base class takes down the Qt side.
        frame_.reset();
        QtTest::TearDown();
    }

    CMainFrame& Open(int productType = 1) {
        // The new frame is built before the assignment destroys the old one. A test that opens
        // twice therefore resets frame_ first, or the old view would store its tab over the
        // scripted one.
        frame_ = std::make_unique<CMainFrame>(commands_, productType);
        frame_->View()->OnInitialUpdate();
        return *frame_;
    }
    CPiloAddinSetupView& View() { return *frame_->View(); }
    bool Enabled(int id) { return View().Control(id)->isEnabled(); }
    // Holds only for controls that are buttons. For any other widget the cast gives null.
    bool Checked(int id) { return qobject_cast<QAbstractButton*>(View().Control(id))->isChecked(); }

    ScriptedCommands commands_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(AddinWindowTest, SettingsPageShowsTheStateWords) {
    struct Case {
        const char* name;
        // In these cases bit 1 of the web word means present, 2 running and 0x80 the first
        // browser, so 0x83 is all three. The mail word uses 1 and 2 the same way.
        DWORD web, mail;
        bool second;
        int speech;
        // Pairs of control number and expected value. Controls that a case does not list are not
        // checked.
        std::vector<std::pair<int, bool>> enabled, checked;
    } cases[] = {
        {"web running, first browser", 0x83, 0, false, 1,
         {{1061, true}, {1071, false}, {1072, false}, {1004, false}}, {{1061, true}, {1071, true}, {1072, false}}},
        {"web present, second browser installed", 1, 0, true, 1,
         {{1061, true}, {1072, true}, {1071, true}, {1004, true}}, {{1061, false}, {1072, true}, {1071, false}}},
        {"web present, no second browser", 1, 0, false, 1, {{1072, false}}, {{1072, true}}},
        {"web absent, first browser chosen", 0x80, 0, false, 1, {{1061, true}}, {{1061, false}}},
        {"mail running", 0, 3, false, 1, {{1064, true}, {1006, false}}, {{1064, true}}},
        {"no speech component", 0, 0, false, 0,
         {{1030, false}, {1031, false}, {1023, true}, {1012, true}, {1024, true}, {1014, true}}, {}},
        {"nothing present", 0, 0, false, 1, {{1061, false}, {1071, false}, {1072, false}, {1064, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        commands_.web = c.web;
        commands_.mail = c.mail;
        commands_.secondBrowser = c.second;
        commands_.speech = c.speech;
        Open();
        // Pages reuse control numbers such as 1061 and 1064, so the checks below mean something
        // only on the settings page.
        ASSERT_EQ(View().CurrentTab(), kSettingsTab);
        for (const auto& [id, enabled] : c.enabled) EXPECT_EQ(Enabled(id), enabled) << id;
        for (const auto& [id, checked] : c.checked) EXPECT_EQ(Checked(id), checked) << id;
        frame_.reset();
    }
}

// The poll compares each word with the one last shown. Without that, every tick would set the
// controls again even when nothing had changed.
TEST_F(AddinWindowTest, APollTickTouchesOnlyChangedWords) {
    commands_.web = 1;
    commands_.mail = 1;
    commands_.speech = 1;
    Open();
    ChangeCounter counter(&View());
    View().PollSettingsPage();
    View().PollSettingsPage();
    // Two ticks with the same words must leave no trace at all.
    EXPECT_EQ(counter.changes, 0);
    // A changed word updates its own row only.
    commands_.mail = 3;
    View().PollSettingsPage();
    // Going from 1 to 3 sets the running bit, which marks the mail box and disables its button
    // 1006. The web row's button 1004 stays as it was.
    EXPECT_GT(counter.changes, 0);
    EXPECT_TRUE(Checked(1064));
    EXPECT_FALSE(Enabled(1006));
    EXPECT_TRUE(Enabled(1004));
}

// A failed read has to act like an unchanged word. The page keeps showing the last state, polling
// goes on, and a click still runs through to its wait for the proxy.
TEST_F(AddinWindowTest, AStateKeyThatCannotBeHadStopsNeitherThePollNorACommand) {
    commands_.web = 1;
    Open();
    commands_.registryFails = true;
    View().OnPollTick();
    EXPECT_TRUE(View().Polling());
    // Still enabled because the earlier web word of 1 is kept. A word of 0 would have disabled it.
    EXPECT_TRUE(Enabled(1061));
    // The switch's hint reads the state again inside the lock.
    QTest::mouseClick(View().Check(1061), Qt::LeftButton, {}, QPoint(6, View().Check(1061)->height() / 2));
    EXPECT_EQ(commands_.calls.back(), "IsInstanceRunning PiloTQWebProxyServer");
    EXPECT_TRUE(View().Polling());
    commands_.registryFails = false;
    // Once reads work again, the next tick picks up the new word without reopening the window.
    commands_.web = 3;
    View().OnPollTick();
    EXPECT_TRUE(Checked(1061));
}

// Tests the rules without a window. For 32800 the web words 1 and 0x81 enable while 0 and 3 do
// not, so it needs the present bit set and the running bit clear. 32801 is enabled by 2 and not by
// 1.
TEST(CommandRulesTest, EnablingAndChecksFollowTheStateWords) {
    struct Case {
        int command;
        DWORD web, mail;
        DWORD status;  // of the row the command names
        bool second;
        int browser;
        // Enabled first, then checked. Status 3 gives 32825 both, status 1 leaves it enabled but
        // unmarked, and status 4 gives neither.
        CommandState expected;
    } cases[] = {
        {32800, 1, 0, 0, false, 1, {true, false}},     {32800, 3, 0, 0, false, 1, {false, false}},
        {32800, 0x81, 0, 0, false, 1, {true, false}},  {32800, 0, 0, 0, false, 1, {false, false}},
        {32801, 2, 0, 0, false, 1, {true, false}},     {32801, 1, 0, 0, false, 1, {false, false}},
        {32803, 1, 0, 0, false, 2, {false, false}},    {32803, 1, 0, 0, true, 2, {true, true}},
        {32802, 1, 0, 0, false, 1, {true, true}},      {32815, 1, 0, 0, false, 1, {true, false}},
        {32815, 0x81, 0, 0, false, 1, {false, false}}, {32771, 0, 1, 0, false, 1, {true, false}},
        {32771, 0, 3, 0, false, 1, {false, false}},    {32825, 0, 0, 3, false, 1, {true, true}},
        {32825, 0, 0, 1, false, 1, {true, false}},     {32825, 0, 0, 4, false, 1, {false, false}},
        {32831, 0, 0, 2, false, 1, {true, true}},      {32782, 0, 0, 1, false, 1, {true, false}},
        {32782, 0, 0, 5, false, 1, {false, false}},    {32775, 0, 0, 5, false, 1, {true, false}},
        {32783, 0, 0, 2, false, 1, {true, false}},     {32783, 0, 0, 1, false, 1, {false, false}},
        {32824, 0, 0, 0, false, 1, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const WindowCommandRow* row = FindCommandRow(c.command);
        ASSERT_NE(row, nullptr);
        WindowStateWords words;
        words.web = c.web;
        words.mail = c.mail;
        words.secondBrowser = c.second;
        words.browserType = c.browser;
        // Only the row's own application gets the status. A negative index means the command
        // belongs to no application, and the status column is then unused.
        if (row->application >= 0) words.applications[row->application] = c.status;
        EXPECT_EQ(EvaluateCommand(*row, words), c.expected) << c.web << " " << c.status;
    }
}

// Opening one popup refreshes the actions of all of them, which is why web commands can be checked
// after the add-in popup's signal.
TEST_F(AddinWindowTest, ActionsTakeTheRulesBeforeAMenuShows) {
    commands_.web = 1;
    commands_.applications[0] = 3;
    commands_.applications[6] = 1;
    Open();
    // Raising the signal directly runs the same update as opening the menu, without showing a
    // popup.
    frame_->BarPopup(2)->aboutToShow();
    EXPECT_TRUE(frame_->Action(32800)->isEnabled());
    EXPECT_FALSE(frame_->Action(32801)->isEnabled());
    EXPECT_FALSE(frame_->Action(32803)->isEnabled());
    // The second browser is not installed, so its item must be unmarked as well as disabled,
    // although the web word lacks the first browser's bit.
    EXPECT_FALSE(frame_->Action(32803)->isChecked());
    EXPECT_TRUE(frame_->Action(32825)->isChecked());
    EXPECT_TRUE(frame_->Action(32782)->isEnabled());
    EXPECT_FALSE(frame_->Action(32826)->isEnabled());
    // A tick applies them again.
    commands_.web = 3;
    View().PollSettingsPage();
    // The poll and the update are called by hand, so the test does not wait for a timer.
    frame_->UpdateCommands();
    EXPECT_FALSE(frame_->Action(32800)->isEnabled());
    EXPECT_TRUE(frame_->Action(32801)->isEnabled());
}

TEST_F(AddinWindowTest, TheStoredTabOpensItsPage) {
    // Values that name no page, here 5 and -1, fall back to the settings page.
    for (const auto& [stored, shown] : std::vector<std::pair<int, int>>{{2, kDictionaryTab}, {1, kAddinTab},
                                                                      {5, kSettingsTab}, {-1, kSettingsTab}}) {
        SCOPED_TRACE(stored);
        commands_.tab = stored;
        Open();
        EXPECT_EQ(View().CurrentTab(), shown);
        // Destroying the frame stores its tab in commands_.tab. The next round sets the value
        // again before it opens.
        frame_.reset();
    }
    // Closing on the add-in page stores 1.
    commands_.tab = 0;
    Open();
    View().ShowAddinPage();
    frame_.reset();
    EXPECT_EQ(commands_.tab, 1);
}

// The order is settings, add-ins, dictionary, and it wraps both ways. Stepping back from settings
// lands on dictionary, and stepping forward from there returns to settings.
TEST_F(AddinWindowTest, ControlTabMovesBetweenPages) {
    Open();
    frame_->show();
    // The keys go to a control inside the page, not to the window, so this also shows that the
    // control does not keep them for itself.
    QWidget* focus = View().Control(1061);
    QTest::keyClick(focus, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(View().CurrentTab(), kDictionaryTab);
    QTest::keyClick(View().Control(1083), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(View().CurrentTab(), kSettingsTab);
    QTest::keyClick(View().Control(1061), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(View().CurrentTab(), kAddinTab);
}

// Centring uses the whole screen, so y is (768 - 450) / 2 = 159 and not a value from the 740 of
// the work area. The limits leave 300 pixels inside whatever the frame's size: 1024 - 300 = 724
// and 740 - 300 = 440.
TEST(FramePlacementTest, StoredPositionsArePulledIntoTheWorkArea) {
    const QRect work(0, 0, 1024, 740);
    const QRect screen(0, 0, 1024, 768);
    const QSize size(400, 450);
    struct Case {
        int x, y;
        QPoint expected;
    } cases[] = {
        {30000, 100, QPoint(312, 159)}, {100, 30000, QPoint(312, 159)}, {-50, 10, QPoint(0, 10)},
        {900, 10, QPoint(724, 10)},     {50, 600, QPoint(50, 440)},     {200, -5, QPoint(200, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(PlaceFrame(c.x, c.y, size, work, screen), c.expected) << c.x << "," << c.y;
}

TEST_F(AddinWindowTest, PositionIsRestoredAndSaved) {
    WriteProfileInt(kWindowPositionSection, "StartX", -50);
    WriteProfileInt(kWindowPositionSection, "StartY", 20);
    Open();
    // Open() alone restores the position, and the stored -50 is pulled to 0 while 20 is kept.
    EXPECT_EQ(frame_->pos(), QPoint(0, 20));
    frame_->move(40, 60);
    // Closing a window that was never shown still delivers the close event, which does the saving.
    frame_->close();
    // The default of 0 differs from the expected 40, so a value that was never written would fail
    // here.
    EXPECT_EQ(GetProfileInt(kWindowPositionSection, "StartX", 0), 40);
    EXPECT_EQ(GetProfileInt(kWindowPositionSection, "StartY", 0), 60);
    // The log-out request saves too and lets the document go.
    frame_->move(70, 80);
    EXPECT_TRUE(frame_->QueryEndSession());
    EXPECT_EQ(GetProfileInt(kWindowPositionSection, "StartX", 0), 70);
    // The release comes last in the log-out, after the position is saved.
    EXPECT_EQ(commands_.calls.back(), "ReleaseResources");
}

TEST_F(AddinWindowTest, FrameIsFixedWithToolbarByProductType) {
    Open(1);
    EXPECT_EQ(frame_->ToolBarResource(), 129);
    // Equal minimum and maximum sizes are how a fixed size shows in Qt.
    EXPECT_EQ(frame_->minimumSize(), frame_->maximumSize());
    EXPECT_FALSE(frame_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame_->windowTitle(), QString::fromUtf8("ルリズ翻訳の設定"));
    // The count includes the separators, which Qt keeps as actions too.
    EXPECT_EQ(frame_->ToolBar()->actions().size(), 15);
    frame_.reset();
    Open(2);
    EXPECT_EQ(frame_->ToolBarResource(), 130);
}

// The mail submenu's own entry has no command row, so no update turns it on again after the first
// graying, even when the mail word becomes 1. The text check at the end makes sure that position 1
// is the mail entry.
TEST_F(AddinWindowTest, MailPopupGrayedOnceStaysGray) {
    commands_.web = 1;
    Open();
    QMenu* settings = frame_->BarPopup(1);
    EXPECT_TRUE(settings->actions()[0]->isEnabled());
    EXPECT_FALSE(settings->actions()[1]->isEnabled());
    commands_.mail = 1;
    settings->aboutToShow();
    View().PollSettingsPage();
    frame_->UpdateCommands();
    EXPECT_FALSE(settings->actions()[1]->isEnabled());
    EXPECT_EQ(settings->actions()[1]->text(), QString::fromUtf8("メール英和翻訳(&M)"));
}

// A click on a radio button that is already marked must not run the switch again. Neither the lock
// count nor the list of calls may grow.
TEST_F(AddinWindowTest, ClickOnTheCheckedBrowserDoesNothing) {
    commands_.web = 0x81;
    commands_.secondBrowser = true;
    Open();
    frame_->show();
    ASSERT_TRUE(Checked(1071));
    const int locks = View().LocksTaken();
    const auto calls = commands_.calls.size();
    // The point is 6 pixels from the left edge, at half height, so that the click lands on the
    // round mark and not on empty space beside a short label.
    QTest::mouseClick(View().Radio(1071), Qt::LeftButton, {}, QPoint(6, View().Radio(1071)->height() / 2));
    EXPECT_EQ(View().LocksTaken(), locks);
    EXPECT_EQ(commands_.calls.size(), calls);
    EXPECT_TRUE(Checked(1071));
    // The other one switches, under the lock.
    QTest::mouseClick(View().Radio(1072), Qt::LeftButton, {}, QPoint(6, View().Radio(1072)->height() / 2));
    EXPECT_EQ(View().LocksTaken(), locks + 1);
    EXPECT_EQ(commands_.calls.back(), "SetBrowserType 2");
    EXPECT_FALSE(Checked(1071));
    EXPECT_TRUE(Checked(1072));
    // 1004 is disabled for the first browser and becomes available once the second is chosen.
    EXPECT_TRUE(Enabled(1004));
    EXPECT_TRUE(View().Polling());
}

// The direction comes from the mark before the click, not from the status. Status 3 shows a mark,
// so triggering removes, and status 1 shows none, so triggering installs.
TEST_F(AddinWindowTest, ToggleWhileCheckedRemovesAndUnchecksEvenWhenRefused) {
    commands_.applications[0] = 3;
    Open();
    frame_->UpdateCommands();
    QAction* writer = frame_->Action(32825);
    EXPECT_EQ(writer->text(), QString::fromUtf8("LibreOffice Writer(&W)"));
    ASSERT_TRUE(writer->isChecked());
    writer->trigger();
    EXPECT_EQ(commands_.calls.back(), "RemoveAddins 0");
    // The scripted status is still 3, so the cleared mark comes from the click alone. It stands
    // until the next update reads the status again.
    EXPECT_FALSE(writer->isChecked());
    // The removal was refused: the next update puts the mark back.
    frame_->UpdateCommands();
    EXPECT_TRUE(writer->isChecked());
    commands_.applications[0] = 1;
    frame_->UpdateCommands();
    writer->trigger();
    EXPECT_EQ(commands_.calls.back(), "InstallAddins 0");
    // The same holds here: the status is still 1, and the mark is only what the click left.
    EXPECT_TRUE(writer->isChecked());
}

// Bit 2 of the status marks the box and bits 1 or 2 enable it, so status 2 gives both and status 4
// gives neither. The menu action has to agree with the box in every case.
TEST_F(AddinWindowTest, AddinPageShowsTheStatusOnBoxesAndMenu) {
    struct Case {
        DWORD status;
        bool enabled, checked;
    } cases[] = {{3, true, true}, {1, true, false}, {4, false, false}, {2, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        commands_.applications[0] = c.status;
        commands_.tab = 1;
        Open();
        EXPECT_EQ(Enabled(1061), c.enabled);
        EXPECT_EQ(Checked(1061), c.checked);
        // No update is called here, so Open() must already have applied the rules to the actions.
        EXPECT_EQ(frame_->Action(32825)->isEnabled(), c.enabled);
        EXPECT_EQ(frame_->Action(32825)->isChecked(), c.checked);
        frame_.reset();
    }
}

// Both pages use number 1064, so the click has to be resolved by the page that is showing. The
// same box removes add-in row 3 on one page and switches mail on the other.
TEST_F(AddinWindowTest, CheckBox1064SwitchesMailOrImpressByPage) {
    commands_.mail = 1;
    commands_.applications[3] = 3;
    commands_.tab = 1;
    Open();
    QTest::mouseClick(View().Check(1064), Qt::LeftButton, {}, QPoint(6, View().Check(1064)->height() / 2));
    EXPECT_EQ(commands_.calls.back(), "RemoveAddins 3");
    // The refused removal: the tick puts the mark back.
    View().PollAddinPage();
    EXPECT_TRUE(Checked(1064));
    View().ShowSettingsPage();
    QTest::mouseClick(View().Check(1064), Qt::LeftButton, {}, QPoint(6, View().Check(1064)->height() / 2));
    // The switch is searched for instead of taken as the last call, because the wait for the mail
    // proxy adds calls after it.
    EXPECT_NE(std::find(commands_.calls.begin(), commands_.calls.end(), "EnableMailTranslation"),
              commands_.calls.end());
    EXPECT_EQ(commands_.calls.back(), "IsInstanceRunning PiloMailProxy");
}

TEST_F(AddinWindowTest, WebSwitchWaitsForTheProxyAtMostSixteenTimes) {
    commands_.web = 1;
    // The proxy never reports itself running, so only the limit can end the wait. Without one the
    // click would never return.
    commands_.running = 0;
    Open();
    QTest::mouseClick(View().Check(1061), Qt::LeftButton, {}, QPoint(6, View().Check(1061)->height() / 2));
    EXPECT_EQ(std::count(commands_.calls.begin(), commands_.calls.end(), "IsInstanceRunning PiloTQWebProxyServer"),
              16);
    // Giving up must still release the poll, or the page would stop following the state.
    EXPECT_TRUE(View().Polling());
}

// Status 3 shows as found and registered. Status 0 puts dashes in both columns, so a missing
// application is never listed as merely unregistered.
TEST_F(AddinWindowTest, SupportedApplicationsList) {
    CSupportedAppsDlg dialog(nullptr);
    dialog.AddRow("LibreOffice Writer", 3);
    dialog.AddRow("データベース", 0);
    dialog.show();
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QString::fromUtf8("検出"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QString::fromUtf8("登録済"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromUtf8("----"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QString::fromUtf8("----"));
    EXPECT_EQ(list->headerItem()->text(0), QString::fromUtf8("アプリケーション名"));
    client::testing::SaveScreenshot(&dialog, "addinsetup_dialog152");
}

// A file that exists goes to the lower list. One that is named but absent goes to the upper list
// with its date and size unknown, and an entry with an empty file name appears in neither.
TEST_F(AddinWindowTest, VersionDialogSortsFilesIntoItsLists) {
    mv::testing::TempDir temp;
    commands_.folder = temp.path().string();
    std::ofstream(temp.path() / "libPiloWord.so") << "no version block here";
    commands_.files = {{"Word2003", "libPiloWord.so"}, {"Excel2003", "libPiloExcel.so"}, {"Word2002", ""}};
    CAddinVersionDlg dialog(commands_, nullptr);
    dialog.show();
    ASSERT_EQ(dialog.Lower()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.Lower()->topLevelItem(0)->text(0), QString::fromUtf8("LibreOffice Writer 7"));
    // The text written above is 21 characters with no line end, so the size column must say 21
    // bytes.
    EXPECT_EQ(dialog.Lower()->topLevelItem(0)->text(3), QString::fromUtf8("21 バイト"));
    EXPECT_EQ(dialog.Lower()->topLevelItem(0)->text(2).size(), 17);  // yy/mm/dd hh:mm:ss
    ASSERT_EQ(dialog.Upper()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.Upper()->topLevelItem(0)->text(1), QString::fromUtf8("libPiloExcel.so"));
    EXPECT_EQ(dialog.Upper()->topLevelItem(0)->text(2), QString::fromUtf8("不明"));
    EXPECT_EQ(dialog.Upper()->topLevelItem(0)->text(3), QString::fromUtf8("不明"));
    client::testing::SaveScreenshot(&dialog, "addinsetup_dialog138");
}

// The hosts here are Chromium, LibreOffice and Thunderbird: no page, menu
// or button names a program of another system.
TEST_F(AddinWindowTest, NoTextNamesAHostOfAnotherSystem) {
    // The words are set so that the pages have present components to show.
    commands_.web = 0x83;
    commands_.mail = 1;
    commands_.prefs = 1;
    commands_.extras = 1;
    Open();
    frame_->show();
    const auto expectNone = [&](const char* page) {
        SCOPED_TRACE(page);
        QStringList texts;
        // The search goes through all descendants, hidden ones included, so controls of pages not
        // showing are read as well.
        for (const QAbstractButton* button : frame_->findChildren<QAbstractButton*>()) texts << button->text();
        for (const QLabel* label : frame_->findChildren<QLabel*>()) texts << label->text();
        for (const QAction* action : frame_->findChildren<QAction*>()) texts << action->text() << action->statusTip();
        for (const QString& text : texts)
            for (const char* name : {"Internet Explorer", "Netscape", "ＩＥ", "Microsoft", "Outlook", "Word "})
                EXPECT_FALSE(text.contains(QString::fromUtf8(name))) << text.toStdString();
        // The browser's name is required only on the settings page. For the other two the second
        // half of the condition is already true.
        EXPECT_TRUE(texts.contains(QStringLiteral("Chromium")) || std::string(page) != "settings");
    };
    View().ShowSettingsPage();
    expectNone("settings");
    View().ShowAddinPage();
    expectNone("add-ins");
    View().ShowDictionaryPage();
    expectNone("dictionary");
}

// Checks nothing beyond running through. It saves one picture of each page, with add-in rows of
// status 3 and 1 mixed so that marked and unmarked boxes both appear.
TEST_F(AddinWindowTest, ScreenshotsOfThePages) {
    commands_.web = 0x83;
    commands_.mail = 1;
    commands_.prefs = 1;
    commands_.speech = 1;
    commands_.applications[0] = 3;
    commands_.applications[1] = 1;
    commands_.applications[2] = 1;
    commands_.applications[3] = 3;
    Open();
    frame_->show();
    client::testing::SaveScreenshot(frame_.get(), "addinsetup_settings_page");
    View().ShowAddinPage();
    client::testing::SaveScreenshot(frame_.get(), "addinsetup_addin_page");
    View().ShowDictionaryPage();
    client::testing::SaveScreenshot(frame_.get(), "addinsetup_dictionary_page");
}

}  // namespace
}  // namespace mv::addinsetup
