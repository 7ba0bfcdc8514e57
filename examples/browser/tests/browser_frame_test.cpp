// The main frame with the main view over the real example engine (served in
// its own process) on the sample examples: the application's commands, the
// menus' enabling and routing, and the close rules.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>
#include <string>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidgetItemIterator>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>

#include "examples/applet/help_files.h"
#include "examples/applet/qt/category_name_dialog.h"
#include "examples/applet/qt/key_locks.h"
#include "examples/applet/tests/applet_test_support.h"
#include "examples/applet/tests/recording_agent.h"
#include "examples/browser/program/browser_tool_bar.h"
#include "examples/browser/example_browser_app.h"
#include "examples/browser/program/qt_browser_window_host.h"
#include "examples/browser/view/main_view.h"
#include "examples/browser/view/browser_strings.h"
#include "examples/browser/view/sub_view.h"
#include "examples/browser/view/tests/view_test_support.h"
#include "interfaces/applet.h"
#include "platform/com/bstr.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/messages.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using namespace std::chrono_literals;

// Lies under HKEY_CURRENT_USER. Tests delete the whole key to get the state of a first start, or
// to leave none of their values to the next test.
constexpr char kSettingsKey[] = "Software\\Merovance\\PiloExampleBrowser\\Settings";

// The first example of the view's current tree, all branches open.
QTreeWidgetItem* FirstExample(CMainView& view) {
    view.ExpandAll();
    // Walks the tree from the top and skips items without a record as well as categories. Gives
    // null when there is no example, so callers check before they use it.
    for (QTreeWidgetItemIterator it(view.CurrentTree()); *it; ++it)
        if (const ExampleTreeItem* record = CCategoryTreeCtrl::Record(*it); record && record->kind == TreeItemKind::kExample)
            return *it;
    return nullptr;
}

using applet::testing::RecordingAgent;

QStringList MenuTitles(const QMainWindow& frame) {
    QStringList titles;
    // The titles keep their "&" marks, so comparisons have to include them.
    for (QAction* action : frame.menuBar()->actions()) titles.push_back(action->text());
    return titles;
}

// Joins the real window host, application object and frame, with only the messages recorded
// instead of shown. SetUp makes no frame, so a test can first write the registry values or set the
// agent that the frame is to find.
class BrowserFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::EnsureQApplication();
        ASSERT_TRUE(testing::UseSampleExamples(root_.path()));
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        com::SetLocalServersRunApart(true);
        // Without this CreateMainWindow returns false, as the frame is built from the application
        // object.
        host_.SetApp(&app_);
        CPiloExampleBrowserApp::SetInstance(&app_);
    }
    void TearDown() override {
        // The frame goes first, while the application instance is still set and COM is still
        // initialised on this thread.
        host_.DestroyMainWindow();
        CPiloExampleBrowserApp::SetInstance(nullptr);
        CoUninitialize();
    }

    // Takes the same steps in the same order as the program's own start: create, initialise, bring
    // forward. The events are then processed once, so queued calls have run and the layout is
    // settled when the frame is returned. The host owns the frame; the reference ends with
    // DestroyMainWindow.
    BrowserMainFrame& MakeFrame() {
        EXPECT_TRUE(host_.CreateMainWindow());
        host_.SendCommand(ID_INITIALIZE);
        host_.BringMainWindowForward();
        QApplication::processEvents();
        return *host_.Frame();
    }
    static bool PumpUntilSearchDone(const CPiloExampleBrowserDoc& document) {
        return testing::PumpUntilSearchDone(document);
    }

    // Declared first and so destroyed last: it can still take messages while the other members are
    // destroyed.
    applet::testing::RecordingReporter reporter_;
    mv::testing::TempDir root_;
    QtBrowserWindowHost host_;
    CPiloExampleBrowserApp app_{host_};
};

// Follows one search from the client's command to the enabled menu commands, and checks the close
// rule on the way: refused while the search runs, allowed when it is done.
TEST_F(BrowserFrameTest, InitializeLoadsTheViewAndACommandFromAClientSearchesOnTheSearchTab) {
    BrowserMainFrame& frame = MakeFrame();
    CMainView* view = frame.MainView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsInitialized());
    EXPECT_GT(view->DatabaseSelector()->count(), 1);
    EXPECT_EQ(frame.MainSplitter()->widget(0), view);

    // The applet's Command: the search runs once the call has returned.
    app_.Command("打ち合わせ");
    // Bringing an existing window forward must not initialise it a second time.
    EXPECT_EQ(frame.Initializations(), 1);
    // Delivers the posted search command; up to here the search has not begun, which lets the
    // client's call return at once.
    QApplication::processEvents();
    EXPECT_EQ(view->TabControl()->currentIndex(), 1);
    // A running search keeps the window open, without a message.
    EXPECT_TRUE(frame.Document().IsSearching());
    // CanClose answers false without telling the user, so a caller that needs the window closed
    // has to wait and ask again.
    EXPECT_FALSE(frame.CanClose());
    EXPECT_TRUE(reporter_.messages.empty());
    ASSERT_TRUE(PumpUntilSearchDone(frame.Document()));
    // The sample examples hold three hits for this word; the number changes with the sample data.
    ASSERT_EQ(view->ResultList()->count(), 3);

    // The first hit is the selection: its texts, and the commands of an example.
    std::string japanese, english;
    // No item was clicked, so the selection can only come from the search itself.
    ASSERT_TRUE(view->GetSelectedExampleTexts(japanese, english));
    EXPECT_FALSE(japanese.empty());
    EXPECT_FALSE(english.empty());
    // The Japanese pane shows the hit.
    EXPECT_FALSE(frame.JapanesePane()->TextBox()->toPlainText().isEmpty());
    for (UINT command : {BrowserMainFrame::kCommandCopyJapanese, BrowserMainFrame::kCommandCopyEnglish,
                         BrowserMainFrame::kCommandCopyBoth, CMainView::kCommandChangeExample,
                         CMainView::kCommandAddBookmark})
        EXPECT_TRUE(frame.IsCommandEnabled(command)) << command;
    frame.grab().save(QString::fromStdString((testing::ScreenshotFolder() / "example_browser_frame_search.png").string()));
    EXPECT_TRUE(frame.CanClose());
}

// Shows that the frame passes edit commands to the control with the focus, here the search field,
// and asks that control whether they are enabled.
TEST_F(BrowserFrameTest, EditCommandsGoToTheActiveViewAndTheListsNeedEntries) {
    BrowserMainFrame& frame = MakeFrame();
    CMainView* view = frame.MainView();
    frame.activateWindow();
    view->TabControl()->setCurrentIndex(1);
    QLineEdit* field = view->SearchField()->lineEdit();
    // Focus decides where the edit commands go, so the events are processed before the first
    // command to let the change take effect.
    field->setFocus();
    QApplication::processEvents();
    field->setText("apple");
    // Setting the text selects nothing, so there is nothing to copy yet.
    EXPECT_FALSE(frame.IsCommandEnabled(CMainView::kCommandCopy));
    frame.OnCommand(CMainView::kCommandSelectAll);
    EXPECT_EQ(field->selectedText(), "apple");
    EXPECT_TRUE(frame.IsCommandEnabled(CMainView::kCommandCut));
    frame.OnCommand(CMainView::kCommandCut);
    EXPECT_TRUE(field->text().isEmpty());
    // The undo goes to the field as well and brings back the text just cut.
    frame.OnCommand(CMainView::kCommandUndo);
    EXPECT_EQ(field->text(), "apple");

    // The menu shows each item's rule when it opens.
    QAction* copy = frame.Action(CMainView::kCommandCopy);
    ASSERT_NE(copy, nullptr);
    field->deselect();
    // The menu is never opened here, so its signal is sent by hand; the item's state is brought up
    // to date at that moment, not when the selection changes.
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(copy)) emit menu->aboutToShow();
    EXPECT_FALSE(copy->isEnabled());

    // Without bookmarks the list is not offered; once one is added it shows.
    EXPECT_FALSE(frame.IsCommandEnabled(BrowserMainFrame::kCommandBookmarkList));
    view->TabControl()->setCurrentIndex(0);
    view->ExpandAll();
    QTreeWidgetItem* example = FirstExample(*view);
    ASSERT_NE(example, nullptr);
    // A bookmark is made from the selected example, so one has to be current before the command is
    // sent.
    view->CurrentTree()->setCurrentItem(example);
    frame.OnCommand(CMainView::kCommandAddBookmark);
    ASSERT_TRUE(frame.IsCommandEnabled(BrowserMainFrame::kCommandBookmarkList));
    frame.OnCommand(BrowserMainFrame::kCommandBookmarkList);
    ASSERT_NE(view->BookmarkList(), nullptr);
    EXPECT_TRUE(view->BookmarkList()->isVisible());
}

// The pane arrangement is read when a frame is made, so each case writes its values first and then
// makes a new frame.
TEST_F(BrowserFrameTest, TheStoredChoicesArrangeTheTextPanes) {
    const struct {
        const char* name;
        DWORD english, memo;  // 2: no value
        int panes;
    } cases[] = {
        {"first start", 2, 2, 1},
        {"English pane", 1, 0, 2},
        {"all three panes", 1, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before wrote; otherwise "no value" would find an old one.
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
        if (c.english != 2) applet::testing::WriteDword(HKEY_CURRENT_USER, kSettingsKey, "EngView", c.english);
        if (c.memo != 2) applet::testing::WriteDword(HKEY_CURRENT_USER, kSettingsKey, "MemoView", c.memo);
        BrowserMainFrame& frame = MakeFrame();
        EXPECT_TRUE(frame.Stacked());
        EXPECT_EQ(frame.MainSplitter()->orientation(), Qt::Vertical);
        // The main view has this height in all three cases: the number of text panes does not
        // change its share.
        EXPECT_EQ(frame.MainView()->height(), 300);
        ASSERT_NE(frame.JapanesePane(), nullptr);
        // A single pane has no splitter around it, so a null splitter counts as one pane.
        EXPECT_EQ(frame.TextSplitter() ? frame.TextSplitter()->count() : 1, c.panes);
        EXPECT_EQ(frame.EnglishPane() != nullptr, c.english == 1);
        EXPECT_EQ(frame.MemoPane() != nullptr, c.memo == 1);
        // The Japanese pane shows its information area, and the language
        // buttons only without an English pane.
        EXPECT_TRUE(frame.JapanesePane()->InfoShown());
        // With an English pane both languages are in view, and the buttons that switch the
        // Japanese pane are left out.
        EXPECT_EQ(frame.JapanesePane()->LanguageButtonsShown(), c.english != 1);
        if (c.panes == 3) {
            QTreeWidgetItem* example = FirstExample(*frame.MainView());
            ASSERT_NE(example, nullptr);
            frame.MainView()->CurrentTree()->setCurrentItem(example);
            frame.grab().save(
                QString::fromStdString((testing::ScreenshotFolder() / "example_browser_frame_three_panes.png").string()));
        }
        // Ends this frame so that the next case starts from its own stored values.
        host_.DestroyMainWindow();
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
}

// No save command is given after the typing; closing the window alone has to write the memo.
TEST_F(BrowserFrameTest, TheMemoTypedForTheSelectedExampleIsWrittenAtClose) {
    applet::testing::WriteDword(HKEY_CURRENT_USER, kSettingsKey, "MemoView", 1);
    BrowserMainFrame& frame = MakeFrame();
    CMainView* view = frame.MainView();
    ASSERT_NE(frame.MemoPane(), nullptr);
    view->ExpandAll();
    QTreeWidgetItem* example = FirstExample(*view);
    ASSERT_NE(example, nullptr);
    view->CurrentTree()->setCurrentItem(example);
    const std::string id = CCategoryTreeCtrl::Record(example)->keyText;
    // The memo can be typed only into a writable box, and the selected example has made it so.
    ASSERT_FALSE(frame.MemoPane()->TextBox()->isReadOnly());
    frame.MemoPane()->TextBox()->setPlainText("closing memo");
    frame.close();
    ExampleText text;
    // Read back through the document and not from the pane, so the memo is known to have reached
    // the stored example. The frame object still exists after close, as the host owns it.
    ASSERT_TRUE(frame.Document().ReadExample(frame.Document().Selection().record->keyText, text));
    EXPECT_EQ(text.memo, "closing memo");
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
}

// Covers two starts. In the first the choices change but the arrangement does not; the second
// frame reads what the first one wrote at its close.
TEST_F(BrowserFrameTest, LayoutChoicesWaitForTheNextStartAndTheStateIsWrittenOnce) {
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    BrowserMainFrame& frame = MakeFrame();
    const QRect work = frame.screen()->availableGeometry();
    // Without a stored place the window stands at the left edge of the work area, 100 pixels below
    // its top.
    EXPECT_EQ(frame.pos(), QPoint(work.left(), work.top() + 100));
    EXPECT_EQ(frame.minimumSize(), QSize(300, 400));
    // Only the arrangement not chosen is offered, so the two commands are enabled in turn.
    EXPECT_TRUE(frame.IsCommandEnabled(BrowserMainFrame::kCommandSideBySide));
    EXPECT_FALSE(frame.IsCommandEnabled(BrowserMainFrame::kCommandStacked));

    frame.OnCommand(BrowserMainFrame::kCommandSideBySide);
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, "この設定の変更は、例文ブラウザの再起動後に有効になります。");
    EXPECT_EQ(reporter_.messages[0].caption, "例文ブラウザ");
    // The enabling follows the choice for the next start at once, while Stacked still tells the
    // arrangement of this run.
    EXPECT_FALSE(frame.IsCommandEnabled(BrowserMainFrame::kCommandSideBySide));
    EXPECT_TRUE(frame.IsCommandEnabled(BrowserMainFrame::kCommandStacked));
    // This run keeps its arrangement.
    EXPECT_TRUE(frame.Stacked());
    EXPECT_EQ(frame.MainSplitter()->orientation(), Qt::Vertical);
    frame.OnCommand(BrowserMainFrame::kCommandEnglishPane);
    frame.OnCommand(BrowserMainFrame::kCommandEnglishPane);
    // After the two commands the next start is to have an English pane, and this run still has
    // none.
    EXPECT_TRUE(frame.NextEnglishPane());
    EXPECT_EQ(frame.EnglishPane(), nullptr);

    // Close, then the session's end: one write.
    frame.close();
    // The state was already written by close, so this second call must not write again; the count
    // stays 1.
    frame.SaveWindowState();
    EXPECT_EQ(frame.StateWrites(), 1);
    // The host has to drop the old frame before the next start is played; the registry key is kept
    // on purpose.
    host_.DestroyMainWindow();

    BrowserMainFrame& next = MakeFrame();
    EXPECT_FALSE(next.Stacked());
    EXPECT_EQ(next.MainSplitter()->orientation(), Qt::Horizontal);
    EXPECT_NE(next.EnglishPane(), nullptr);
    EXPECT_FALSE(next.JapanesePane()->LanguageButtonsShown());
    // Width and height change places with the arrangement: 300 by 400 when stacked, 400 by 300
    // side by side.
    EXPECT_EQ(next.minimumSize(), QSize(400, 300));
    next.grab().save(QString::fromStdString((testing::ScreenshotFolder() / "example_browser_frame_side_by_side.png").string()));
    host_.DestroyMainWindow();
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
}

// With false the focus goes forward, with true backward. The round begins at the tab control and
// ends at the Japanese text box, and both joints are tried in both directions.
TEST_F(BrowserFrameTest, TabCyclesOverTheViewsControlsAndWraps) {
    BrowserMainFrame& frame = MakeFrame();
    frame.activateWindow();
    CMainView* view = frame.MainView();
    CJpnView* japanese = frame.JapanesePane();
    view->CurrentTree()->setFocus();
    QApplication::processEvents();
    // Leaves the main view for the first button of the Japanese pane, so the cycle crosses from
    // one view to the other.
    frame.CycleFocus(false);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(japanese->JapaneseButton()));
    frame.CycleFocus(true);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(view->CurrentTree()));
    // Past the Japanese text box comes the tab control again.
    japanese->TextBox()->setFocus();
    QApplication::processEvents();
    frame.CycleFocus(false);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(view->TabControl()));
    frame.CycleFocus(true);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(japanese->TextBox()));
}

}  // namespace
}  // namespace mv::examples

namespace mv::examples {
namespace {

// Plays three starts over one registry: without an agent, with an agent for the first time, and
// with it again. The middle start depends on what the first one stored, so the blocks cannot be
// reordered.
TEST_F(BrowserFrameTest, ToolBarSpeechHelpAndLockIndicators) {
    const QStringList withoutSpeech{"カテゴリ", "例文作成", "和文ｺﾋﾟｰ", "英文ｺﾋﾟｰ", "和英ｺﾋﾟｰ", "栞へ追加", "栞一覧"};
    {
        // No agent: no speech button or menu, and the registry says so.
        BrowserMainFrame& frame = MakeFrame();
        CBrowserToolBar* bar = frame.ToolBar();
        ASSERT_NE(bar, nullptr);
        // Separators are left out by Labels, so the list holds just the seven commands that need
        // no speech.
        EXPECT_EQ(bar->Labels(), withoutSpeech);
        EXPECT_TRUE(bar->IsShowLabel());
        EXPECT_TRUE(bar->ShowsToolTips()) << "tooltips stay on with the labels";
        // The tooltip is a longer text than the label, although both belong to the same command.
        EXPECT_EQ(bar->actions()[0]->toolTip(), QString::fromUtf8("選択中のカテゴリに新しいカテゴリを作成"));
        EXPECT_FALSE(MenuTitles(frame).contains(QString::fromUtf8("音声(&L)")));
        EXPECT_TRUE(reporter_.messages.empty());
        // The toolbar menu: labels off, the bar hidden; the arrangement is kept.
        frame.OnCommand(BrowserMainFrame::kCommandToolBarLabels);
        EXPECT_FALSE(bar->IsShowLabel());
        EXPECT_FALSE(frame.Action(BrowserMainFrame::kCommandToolBarLabels)->isChecked());
        // Makes the stored arrangement differ from the default one; the reset in the second block
        // has to bring this button back.
        bar->RemoveButton(0);
        frame.OnCommand(BrowserMainFrame::kCommandViewToolBar);
        EXPECT_FALSE(frame.Action(BrowserMainFrame::kCommandViewToolBar)->isChecked());

        // Help, from the menu and from the customise dialog: a missing file is told.
        frame.OnCommand(BrowserMainFrame::kCommandHelp);
        bar->OnCustomHelp();
        ASSERT_EQ(reporter_.messages.size(), 2u);
        // Both ways to the help end in the same text and caption, so one loop checks the two
        // messages.
        for (const auto& message : reporter_.messages) {
            EXPECT_EQ(message.text, "ヘルプファイルの表示に失敗しました");
            EXPECT_EQ(message.caption, "例文ブラウザ");
        }
        reporter_.messages.clear();

        // CAP and NUM follow the keyboard.
        applet::SetKeyLockQuery([](int lock) { return lock == 0; });
        frame.UpdateLockIndicators();
        EXPECT_EQ(frame.LockIndicator(0)->text(), "CAP");
        EXPECT_TRUE(frame.LockIndicator(0)->isEnabled());
        EXPECT_FALSE(frame.LockIndicator(1)->isEnabled());
        // Ends the replacement, as the query is not tied to this frame and would otherwise stay
        // for later tests.
        applet::SetKeyLockQuery(nullptr);
        // Closing writes the labels' state and the removed button, which the next frame finds.
        frame.close();
        host_.DestroyMainWindow();
    }
    {
        // An agent came since: message 143 once, and the bar reset to all its buttons.
        auto agent = MakeComObject<RecordingAgent>();
        // Set before the frame is made, because the toolbar and the menus are built according to
        // it. The first block recorded that there was no agent, and that difference brings the
        // message.
        app_.SetSpeechAgent(agent.Get());
        BrowserMainFrame& frame = MakeFrame();
        ASSERT_EQ(reporter_.messages.size(), 1u);
        EXPECT_EQ(reporter_.messages[0].text,
                  "音声エンジンが更新されました。音声ボタンを追加／削除するために\nツールバーをリセットします。");
        EXPECT_EQ(reporter_.messages[0].caption, "音声ボタン更新");
        EXPECT_FALSE(frame.ToolBar()->IsShowLabel()) << "the label choice was restored";
        QApplication::processEvents();
        QStringList all = withoutSpeech;
        all.push_back("読み上げ");
        // The category button removed in the first run is back and the speech button stands at the
        // end, so the arrangement is the default one again.
        EXPECT_EQ(frame.ToolBar()->Labels(), all);
        EXPECT_TRUE(MenuTitles(frame).contains(QString::fromUtf8("音声(&L)")));

        // Read aloud: stop, then the Japanese pane's selection.
        frame.activateWindow();
        CBrowserEditCtrl* box = frame.JapanesePane()->TextBox();
        box->setPlainText(QString::fromUtf8("読む文"));
        // The selected text is what gets read, and the box needs the focus for the command to find
        // it.
        box->selectAll();
        box->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(frame.IsCommandEnabled(CMainView::kCommandReadAloud));
        frame.OnCommand(CMainView::kCommandReadAloud);
        frame.OnCommand(BrowserMainFrame::kCommandSpeechStop);
        frame.OnCommand(BrowserMainFrame::kCommandSpeechSettings);
        // Reading sends two commands, 56 to stop and 13592 with the text; the stop command sends
        // 56 again and the settings command 9. Commands without a text are recorded as "(null)".
        const std::vector<std::pair<LONG, std::u16string>> told = {
            {56, u"(null)"}, {13592, u"読む文"}, {56, u"(null)"}, {9, u"(null)"}};
        EXPECT_EQ(agent->commands, told);
        frame.close();
        host_.DestroyMainWindow();

        // The next start with the agent: no message.
        reporter_.messages.clear();
        // The second start recorded the agent as present, so this one sees no change.
        MakeFrame();
        EXPECT_TRUE(reporter_.messages.empty());
        host_.DestroyMainWindow();
        // The agent lives only in this block, so the application's pointer is cleared before it
        // goes.
        app_.SetSpeechAgent(nullptr);
    }
}

}  // namespace
}  // namespace mv::examples

namespace mv::examples {
namespace {

// Gives 0xFFFFFFFF when the key or value is missing or the type is wrong, so a failed read does
// not look like a tab number.
DWORD ReadDwordValue(const char* key, const char* name) {
    HKEY opened = nullptr;
    DWORD value = 0xFFFFFFFF, size = sizeof value, type = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return value;
    if (RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        value = 0xFFFFFFFF;
    RegCloseKey(opened);
    return value;
}

// Gives an empty string when the value is missing, is not REG_SZ or does not fit the buffer.
std::string ReadStringValue(const char* key, const char* name) {
    HKEY opened = nullptr;
    std::string value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return value;
    char text[512] = {};
    // One byte less than the buffer, so the last zero stays and the text is ended even when the
    // stored value has no terminator.
    DWORD size = sizeof text - 1, type = 0;
    if (RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        value = text;
    RegCloseKey(opened);
    return value;
}

// The real program in its own process, driven by the applet protocol from this one.
TEST_F(BrowserFrameTest, ACommandFromAnotherProcessSearchesOnTheSearchTabOfTheRealProgram) {
    // Set in this process so that the started programs inherit it and need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Registers the class first, in a run that ends by itself with status 0; the client's
    // activation below looks it up.
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloExampleBrowser", {"/RegServer"}), 0);
    const pid_t program = mv::testing::SpawnBuiltProgram("PiloExampleBrowser", {});
    ASSERT_GT(program, 0);
    // The program needs time to offer its class; a client that asked too early could make COM
    // start another copy.
    ASSERT_TRUE(mv::testing::WaitUntilClassOffered("{07479CEC-8074-48AD-B40A-2AEF60C752A9}", true, 30s));
    {
        // The inner block releases the client's pointer before the wait for the program's exit.
        ComPtr<IPiloExampleBrowser> browser;
        ASSERT_EQ(CoCreateInstance(CLSID_ComPiloExampleBrowser, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloExampleBrowser,
                                   browser.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        Bstr text(u"打ち合わせ");
        EXPECT_EQ(browser->Command(0, text.Get()), S_OK);
        // The search runs in the program after the call returned; let it end, with room for a
        // machine busy with the rest of the suite.
        std::this_thread::sleep_for(8s);
        LONG result = -1;
        // The close is refused while a search runs, so this has to come after the wait above; Quit
        // only posts the close and returns before the program has ended.
        EXPECT_EQ(browser->Quit(&result), S_OK);
    }
    // Exit status 0 shows a normal end of the event loop; the values below are read only after it,
    // when the program has finished writing.
    EXPECT_EQ(mv::testing::WaitForExit(program, 30s), 0);
    // What the program kept at its end: the search tab and the searched words.
    EXPECT_EQ(ReadDwordValue("Software\\Merovance\\PiloExampleBrowser\\ViewStatus", "SelectedTab"), 1u);
    EXPECT_EQ(ReadStringValue("Software\\Merovance\\PiloExampleBrowser\\SearchConfig", "SrchWord00"), "打ち合わせ");
}

}  // namespace
}  // namespace mv::examples

namespace mv::examples {
namespace {

// Stores a window place and an English pane, then opens the frame once for each product type. Type
// 0 uses the stored values; type 1 opens as if nothing had been stored.
TEST_F(BrowserFrameTest, TheSchoolEditionOpensWithTheFirstStartsLayoutAndPlace) {
    using applet::testing::WriteBinary;
    using applet::testing::WriteDword;
    // Packs the four 32-bit numbers into 16 bytes in the order of a Windows RECT.
    const auto rect = [](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        std::vector<BYTE> bytes(16);
        const int32_t values[] = {left, top, right, bottom};
        std::memcpy(bytes.data(), values, sizeof values);
        return bytes;
    };
    // Puts the window at (40, 30) with a size of 520 by 600, away from the default place so that
    // the two cannot be confused.
    WriteBinary(HKEY_CURRENT_USER, kSettingsKey, "WindowPosV", rect(40, 30, 560, 630));
    WriteDword(HKEY_CURRENT_USER, kSettingsKey, "EngView", 1);
    const struct {
        DWORD productType;
        bool storedPlace;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& [productType, storedPlace] : cases) {
        SCOPED_TRACE(productType);
        // Written before the frame is made, since the place and the panes are settled by the time
        // MakeFrame returns.
        WriteDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", "ProductType", productType);
        BrowserMainFrame& frame = MakeFrame();
        const QRect work = frame.screen()->availableGeometry();
        const QPoint expected = storedPlace ? QPoint(40, 30) : QPoint(work.left(), work.top() + 100);
        EXPECT_EQ(frame.pos(), expected);
        // The stored EngView is 1 in both cases; only the product type decides whether it counts.
        EXPECT_EQ(frame.EnglishPane() != nullptr, storedPlace) << "the school edition has no stored choices";
        host_.DestroyMainWindow();
    }
    // Put back to 0, since a remaining 1 would make later tests' stored layouts count for nothing.
    WriteDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", "ProductType", 0);
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
}

}  // namespace
}  // namespace mv::examples

namespace mv::examples {
namespace {

// Checks the name dialog by itself first, then replaces it with a function so that the command can
// run without a box waiting for the user.
TEST_F(BrowserFrameTest, CreateCategoryAsksTheNameAndSelectsTheNewCategory) {
    // Box 138 as the user sees it.
    {
        applet::CCategoryNameDlg box(nullptr, BrowserString(10004), BrowserString(10006));
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8("カテゴリ作成"));
        // The button is off as long as no name has been entered, and comes on with the text.
        EXPECT_FALSE(box.OkButton()->isEnabled());
        box.NameField()->setText(QString::fromUtf8("旅行の手紙"));
        EXPECT_TRUE(box.OkButton()->isEnabled());
        box.grab().save(QString::fromStdString((testing::ScreenshotFolder() / "example_browser_dialog_138.png").string()));
    }
    BrowserMainFrame& frame = MakeFrame();
    CMainView* view = frame.MainView();
    std::vector<std::pair<UINT, UINT>> asked;
    std::string answer;
    // Records which caption and prompt were asked for and gives back whatever answer holds at that
    // moment; both variables are captured by reference, so they have to outlive the view's use of
    // the function.
    view->SetCategoryNameAsker([&](UINT caption, UINT prompt) -> std::optional<std::string> {
        asked.emplace_back(caption, prompt);
        return answer;
    });
    QTreeWidgetItem* root = view->CurrentTree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // The selected item decides the level of the new category, so the root is made current first.
    view->CurrentTree()->setCurrentItem(root);
    ASSERT_TRUE(frame.IsCommandEnabled(CMainView::kCommandCreateCategory));

    // A cancelled box makes nothing.
    const int before = root->childCount();
    frame.OnCommand(CMainView::kCommandCreateCategory);
    EXPECT_EQ(root->childCount(), before);

    // A name under the root: a main category, selected.
    answer = "旅行の手紙";
    frame.OnCommand(CMainView::kCommandCreateCategory);
    QApplication::processEvents();
    QTreeWidgetItem* created = view->CurrentTree()->currentItem();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->text(0), QString::fromUtf8("旅行の手紙"));
    // The new category is also the current item, so the next command works below it without
    // another selection.
    EXPECT_EQ(created->parent(), root);

    // Under a main category: a subcategory.
    answer = "お礼";
    frame.OnCommand(CMainView::kCommandCreateCategory);
    QApplication::processEvents();
    QTreeWidgetItem* sub = view->CurrentTree()->currentItem();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->text(0), QString::fromUtf8("お礼"));
    // The same command now makes a child of the category just created, which gives the deepest
    // level there is.
    EXPECT_EQ(sub->parent(), created);
    // The first attempt was asked too, though it made nothing. Below the root the texts are 10004
    // and 10006, below a main category 10005 and 10007.
    const std::vector<std::pair<UINT, UINT>> expected = {{10004, 10006}, {10004, 10006}, {10005, 10007}};
    EXPECT_EQ(asked, expected);
    // Not on a subcategory.
    EXPECT_FALSE(frame.IsCommandEnabled(CMainView::kCommandCreateCategory));
}


// Compares the context menu item by item: number, text, order and enabling. The selected example
// comes from the supplied data and not from the user, which is why cutting and deleting are off.
TEST_F(BrowserFrameTest, TheTreesMenuFollowsTheFramesRules) {
    BrowserMainFrame& frame = MakeFrame();
    CMainView* view = frame.MainView();
    QTreeWidgetItem* example = FirstExample(*view);
    ASSERT_NE(example, nullptr);
    // A system example: copied and changed, never cut or deleted.
    view->CurrentTree()->setCurrentItem(example);
    // The caller owns the returned menu. Its items carry the enabling for the selection at the
    // moment of creation, so the example has to be selected before.
    const std::unique_ptr<QMenu> menu(frame.CreateContextMenu());
    const struct {
        UINT command;
        const char* text;
        bool enabled;
    } expected[] = {
        {57635, "切り取り(&T)\tCtrl+X", false},
        {57634, "コピー(&C)\tCtrl+C", true},
        {57637, "貼り付け(&P)\tCtrl+V", false},
        {57632, "削除(&D)\tDel", false},
        {0, "", false},
        {32777, "和文コピー(&J)", true},
        {32787, "英文コピー(&E)", true},
        {32778, "和英文コピー(&B)", true},
        {0, "", false},
        {32773, "カテゴリの追加(&C)", false},
        {32774, "例文の追加(&R)", true},
        {32772, "例文の変更(&M)", true},
    };
    const QList<QAction*> actions = menu->actions();
    // Has to hold before the loop, which uses the position in this table as the index into the
    // actions; separators count as entries.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text);
        QAction* action = actions[static_cast<qsizetype>(i)];
        EXPECT_EQ(action->isSeparator(), expected[i].command == 0);
        if (action->isSeparator()) continue;
        // Each action carries its command number as data, so an item is identified without relying
        // on its text.
        EXPECT_EQ(action->data().toUInt(), expected[i].command);
        EXPECT_EQ(action->text(), QString::fromUtf8(expected[i].text));
        EXPECT_EQ(action->isEnabled(), expected[i].enabled);
    }
    menu->adjustSize();
    menu->grab().save(QString::fromStdString((testing::ScreenshotFolder() / "example_browser_menu_156.png").string()));
    // Copy records the example; the frame's paste then follows the paste rules.
    frame.OnCommand(CMainView::kCommandCopy);
    // The view remembers what kind of item was copied, and the paste rule can compare it with the
    // place chosen later.
    EXPECT_EQ(view->RecordedKind(), TreeItemKind::kExample);
    view->CurrentTree()->setCurrentItem(example->parent());
    // Even with an example recorded, paste stays off on this category, the one that holds the
    // supplied example.
    EXPECT_FALSE(frame.IsCommandEnabled(CMainView::kCommandPaste));
}

}  // namespace
}  // namespace mv::examples
