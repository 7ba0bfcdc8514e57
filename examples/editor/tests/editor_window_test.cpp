// The program's Qt side: the applet members on the frame, the save dialogs
// and the category tree, with screenshots of each dialog.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "examples/editor/tests/qt_test_application.h"

#include "clientbase/qt/dictionary_credit_label.h"
#include "clientbase/ui/dictionary_credit.h"
#include "examples/applet/help_files.h"
#include "examples/applet/qt/toolbar_customize_dialog.h"
#include "examples/applet/tests/applet_test_support.h"
#include "examples/applet/tests/recording_agent.h"
#include "examples/editor/com_pilo_example_editor.h"
#include "examples/editor/frame_settings.h"
#include "examples/editor/program/editor_about_dialog.h"
#include "examples/editor/program/editor_dialogs.h"
#include "examples/editor/program/editor_form_view.h"
#include "examples/editor/program/editor_main_frame.h"
#include "examples/editor/program/editor_strings.h"
#include "examples/editor/program/editor_tool_bar.h"
#include "examples/applet/qt/key_locks.h"
#include "examples/editor/program/qt_editor_window_host.h"
#include "examples/editor/tests/editor_doubles.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using applet::testing::RecordingReporter;
using testing::FakeCallback;
using testing::FakeEngine;

using testing::ScreenshotFolder;

// Showing the widget and running the pending events first gives it its final layout before it is
// drawn into the picture. Nothing is compared, and the widget stays shown.
void Screenshot(QWidget& widget, const std::string& name) {
    widget.show();
    QApplication::processEvents();
    widget.grab().save(QString::fromStdString((ScreenshotFolder() / (name + ".png")).string()));
}

// Runs `step` once a modal dialog runs; a dialog the step leaves open is
// rejected soon after, so that a failing step cannot hang the test.
void WhenModal(std::function<void()> step) {
    // A modal dialog blocks its caller, so the step has to come from a timer that ticks inside the
    // dialog's own event loop. WhenModal is therefore called before the dialog is opened. If no
    // dialog opens, the step never runs, which is why several tests also record that it did.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        // Stopped before the step, because a step may run events itself, as Screenshot does, and
        // another tick would then start it a second time.
        timer->stop();
        timer->deleteLater();
        step();
        // Looks up the modal dialog again when the time is over and keeps no pointer, since the
        // first one may be deleted by then.
        QTimer::singleShot(2000, [] {
            if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget())) left->reject();
        });
    });
    timer->start();
}

// Runs the COM object, the application and the Qt window in one process. The object is given no
// application when it is made; SetUp makes app_ known through SetInstance, so that has to happen
// before the first call. The tests call the object as the browser would and then look at the
// frame, the document and the doubles.
class EditorWindowTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are constructed, so the window host already finds a
    // QApplication.
    static void SetUpTestSuite() { testing::EnsureQApplication(); }
    void SetUp() override {
        CoInitialize(nullptr);
        host_.SetApp(&app_);
        CPiloExampleEditorApp::SetInstance(&app_);
        app_.SetUserControl(false);
        // The number after each name decides its image in the tree: 1 gives image 4 and 0 gives
        // image 0. X holds both kinds, so a test can tell an item's own type from its parent's.
        engine_->categories["T2"] = {{"X", 1, {{"x1", 0}, {"x2", 0}, {"x3", 1}}}, {"Y", 1, {{"y1", 1}}}};
        engine_->categories["T1"] = {{"Sys", 0, {}}};
    }
    void TearDown() override {
        // The window goes while the application it uses still exists, and the instance is cleared
        // before app_ is destroyed with the fixture.
        host_.DestroyMainWindow();
        CPiloExampleEditorApp::SetInstance(nullptr);
        CoUninitialize();
    }

    IPiloExampleEditor* Editor() { return object_.Get(); }
    // Sends one example the way the browser does. Show comes first, because an example sent
    // without a window only waits. The take-over runs from the event loop after the call, so the
    // events are processed at the end; without that the document would still be empty. For a new
    // example, create is 1 and id carries the database's name.
    void HandOverAndSend(LONG create, const char* id) {
        Editor()->Show();
        Editor()->CommandEx(1, nullptr, engine_.Get());
        Editor()->CommandEx(2, nullptr, callback_.Get());
        // The braces around the first value matter: with round brackets the compiler would read it
        // as the declaration of a function named i.
        Bstr i{std::string_view(id)}, db(u"T2"), m(u"X"), s(u"x3"), tj(u"和題"), te(u"Title"), xj(u"和文。"),
            xe(u"Text."), memo(u"");
        Editor()->SetModifyObject(create, 1, i.Get(), db.Get(), m.Get(), s.Get(), tj.Get(), te.Get(), xj.Get(),
                                  xe.Get(), memo.Get());
        QApplication::processEvents();
    }
    // Searches all levels for the exact text and gives the first match, or null. The categories in
    // these tests have distinct names, so the first is the one meant.
    static QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text) {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.front();
    }
    // Reads the number of the image that the item carries, so the tests need not compare pictures.
    static int Image(QTreeWidgetItem* item) { return item->data(0, kItemImageRole).toInt(); }

    RecordingReporter reporter_;
    QtEditorWindowHost host_;
    // Built from host_, so it has to be declared after it. The host gets its pointer back to the
    // application only in SetUp.
    CPiloExampleEditorApp app_{host_};
    ComPtr<PiloExampleEditorCom> object_ = MakeComObject<PiloExampleEditorCom>();
    ComPtr<FakeEngine> engine_ = MakeComObject<FakeEngine>();
    ComPtr<FakeCallback> callback_ = MakeComObject<FakeCallback>();
};

TEST_F(EditorWindowTest, MembersBeforeAndAfterTheFirstShow) {
    LONG value = -1;
    Editor()->GetHwnd(&value);
    EXPECT_EQ(value, 0);
    Editor()->IsDirty(&value);
    EXPECT_EQ(value, 0);
    Bstr a(u"a"), b(u"b");
    EXPECT_EQ(Editor()->SetModifiedID(a.Get(), b.Get(), a.Get()), S_OK);
    EXPECT_EQ(Editor()->Inquire(nullptr), S_OK);
    // An example sent before the first Show waits for it; of two, the second.
    Bstr first(u"first"), second(u"second"), db(u"T2");
    // Two examples are sent while there is no window. Neither call creates one, and the second
    // replaces the first.
    Editor()->SetModifyObject(0, 1, first.Get(), db.Get(), db.Get(), db.Get(), a.Get(), a.Get(), a.Get(), a.Get(), a.Get());
    Editor()->SetModifyObject(0, 1, second.Get(), db.Get(), db.Get(), db.Get(), a.Get(), a.Get(), a.Get(), a.Get(), a.Get());
    EXPECT_FALSE(host_.HasMainWindow());
    Editor()->Show();
    ASSERT_TRUE(host_.HasMainWindow());
    Editor()->GetHwnd(&value);
    EXPECT_NE(value, 0);
    EXPECT_EQ(host_.Document()->Current(), nullptr) << "taken over after the call";
    // Show only arranges the take-over. The document stays empty until the event loop runs, and
    // then holds the example that waited.
    QApplication::processEvents();
    ASSERT_NE(host_.Document()->Current(), nullptr);
    EXPECT_EQ(host_.Document()->Current()->ID, "second");
    EXPECT_EQ(Editor()->CommandEx(1, nullptr, callback_.Get()), E_OUTOFMEMORY);
}

TEST_F(EditorWindowTest, ExampleShownEditedAndSavedThroughTheCallback) {
    HandOverAndSend(0, "ID1");
    EditorMainFrame* frame = host_.Frame();
    // Field counts the five inputs, from the Japanese title at 0 to the memo at 4. TextField
    // counts only the two example texts, Japanese 0 and English 1.
    EXPECT_EQ(frame->Field(0)->toPlainText(), QString::fromUtf8("和題"));
    EXPECT_EQ(frame->Field(0)->TextLimit(), 64);
    EXPECT_EQ(frame->Field(4)->TextLimit(), 1024);
    EXPECT_EQ(frame->TextField(0)->toPlainText(), QString::fromUtf8("和文。"));
    LONG dirty = -1;
    Editor()->IsDirty(&dirty);
    EXPECT_EQ(dirty, 0);
    // A text set by the program counts as an edit, just as typing does.
    frame->TextField(1)->setPlainText("Text!");
    Editor()->IsDirty(&dirty);
    EXPECT_EQ(dirty, 1);
    frame->OnCommand(ID_FILE_OVERWRITE);
    // The callback's record is a flat list with ten strings for one save, so the count also shows
    // that there was only one. The English text is at index 8.
    ASSERT_EQ(callback_->saved.size(), 10u);
    EXPECT_EQ(callback_->saved[0], "1");
    EXPECT_EQ(callback_->saved[8], "Text!");
    Editor()->IsDirty(&dirty);
    EXPECT_EQ(dirty, 0);
    // The copy commands take the fields' texts.
    frame->OnCommand(ID_COPY_BOTH);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("和文。\n\nText!"));
    frame->resize(600, 638);
    Screenshot(*frame, "example_editor_frame");
}

TEST_F(EditorWindowTest, OneTypedCharacterMakesItDirtyAndCtrlSSavesThroughTheCallback) {
    HandOverAndSend(0, "ID1");
    EditorMainFrame* frame = host_.Frame();
    frame->activateWindow();
    // Key events and shortcuts need an active window, unlike the texts set directly in the other
    // tests.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    frame->TextField(1)->setFocus();
    // The cursor has to be at the end for the typed character to turn \"Text.\" into \"Text.!\".
    // The check that follows shows that moving focus and cursor is no edit.
    frame->TextField(1)->moveCursor(QTextCursor::End);
    LONG dirty = -1;
    Editor()->IsDirty(&dirty);
    EXPECT_EQ(dirty, 0);
    QTest::keyClicks(frame->TextField(1), "!");
    Editor()->IsDirty(&dirty);
    EXPECT_EQ(dirty, 1);
    // Sent to the field and not to the frame, so the shortcut has to work while the user is
    // typing.
    QTest::keyClick(frame->TextField(1), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(callback_->saved.size(), 10u);
    EXPECT_EQ(callback_->saved[8], "Text.!");
    Editor()->IsDirty(&dirty);
    EXPECT_EQ(dirty, 0);
}

TEST_F(EditorWindowTest, TheFrameOpensWhereItWasAndStoresItsRectangleOnce) {
    // All positions are offsets from the available area, so the test does not depend on where the
    // screen's usable part begins.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    WriteWindowPos({area.left() + 30, area.top() + 40, area.left() + 330, area.top() + 540});
    Editor()->Show();
    EditorMainFrame* frame = host_.Frame();
    // The stored values are edges, the frame's are a size: 330 less 30 is 300 wide and 540 less 40
    // is 500 high.
    EXPECT_EQ(frame->geometry(), QRect(area.left() + 30, area.top() + 40, 300, 500));
    // A size below the minimum is asked for and must be raised to at least 280 by 460.
    frame->resize(100, 100);
    EXPECT_GE(frame->width(), 280);
    EXPECT_GE(frame->height(), 460);
    frame->setGeometry(area.left() + 200, area.top() + 100, 600, 638);
    frame->SaveSettingsOnce();
    // The way back from size to edges: 200 plus 600 gives 800, and 100 plus 638 gives 738.
    const FrameRect stored{area.left() + 200, area.top() + 100, area.left() + 800, area.top() + 738};
    EXPECT_EQ(ReadWindowPos(), stored);
    // Stored once per frame: a later close stores nothing.
    frame->setGeometry(area.left() + 10, area.top() + 10, 600, 638);
    frame->CloseWithoutAsking();
    EXPECT_EQ(ReadWindowPos(), stored);
}

TEST_F(EditorWindowTest, CommandExThreeClosesUnsavedEditsAndALaterShowBuildsAnew) {
    HandOverAndSend(0, "ID1");
    host_.Frame()->TextField(1)->setPlainText("changed");
    // Command 0 is accepted and does nothing; the window stays open.
    Editor()->CommandEx(0, nullptr, nullptr);
    EXPECT_TRUE(host_.Frame()->isVisible());
    app_.LockApp();  // the test's object holds the application
    Editor()->CommandEx(3, nullptr, nullptr);
    QApplication::processEvents();
    // No message although the text was changed: command 3 drops unsaved edits without a question.
    EXPECT_TRUE(reporter_.messages.empty());
    EXPECT_FALSE(host_.HasMainWindow()) << "closed while held: the window went";
    EXPECT_FALSE(app_.UserControl());
    Editor()->Show();
    ASSERT_TRUE(host_.HasMainWindow());
    // The new window starts with an empty document; the example of the closed one is not carried
    // over.
    EXPECT_EQ(host_.Document()->Current(), nullptr);
    // Gives back the lock taken above, so the count ends where it began.
    app_.UnlockApp();
}

// An edited example is open when another arrives. The take-over asks whether to save, and the
// deletion notice, sent while the question is open, has to close it like a cancel: the new example
// is dropped and the edited one stays.
TEST_F(EditorWindowTest, TheSaveQuestionIsCancelledByTheDeletionNotice) {
    HandOverAndSend(0, "ID1");
    EditorMainFrame* frame = host_.Frame();
    frame->TextField(1)->setPlainText("changed");
    LONG dialog = -1;
    bool checked = false;
    WhenModal([&] {
        CSaveQueryDlg* query = frame->OpenSaveQuery();
        ASSERT_NE(query, nullptr);
        Editor()->IsDialog(&dialog);
        // Overwriting is offered because ID1 was sent as an existing example.
        EXPECT_TRUE(query->Button(1015)->isEnabled());
        EXPECT_EQ(query->findChild<QLabel*>("control1017")->text(), QString::fromUtf8(
            "編集中の例文があります。新しい例文を編集する前に現在の例文を保存しますか？"));
        Screenshot(*query, "example_editor_dialog_132");
        // Shows that the step ran to this point. If the question never opened, the checks in it
        // would simply be skipped.
        checked = true;
        Bstr db(u"T2"), none(u"");
        Editor()->SetDeletedID(db.Get(), none.Get(), none.Get(), none.Get());
    });
    Bstr id(u"ID2"), db(u"T2"), t(u"t");
    Editor()->SetModifyObject(0, 1, id.Get(), db.Get(), t.Get(), t.Get(), t.Get(), t.Get(), t.Get(), t.Get(), t.Get());
    // The question opens inside this call, as the take-over runs from the event loop, and the call
    // returns once the notice has closed it.
    QApplication::processEvents();
    EXPECT_TRUE(checked);
    EXPECT_EQ(dialog, 1);
    Editor()->IsDialog(&dialog);
    EXPECT_EQ(dialog, 0);
    EXPECT_EQ(host_.Document()->Current()->ID, "ID1") << "cancelled: the edits stay";
    EXPECT_EQ(frame->TextField(1)->toPlainText(), "changed");
}

// With overwriting forbidden its button 1015 is disabled, and 1016 has to be the default, so Enter
// has a button that works.
TEST_F(EditorWindowTest, SaveQueryWithoutOverwrite) {
    CSaveQueryDlg query(nullptr);
    query.SetMessage(10002);
    query.SetOverwriteAllowed(false);
    EXPECT_FALSE(query.Button(1015)->isEnabled());
    EXPECT_TRUE(query.Button(1016)->isDefault());
}

TEST_F(EditorWindowTest, SaveNewStartsOnTheLastDatabaseAtItsRoot) {
    CEWExmEngineHelper engine;
    engine.SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
    CPiloExampleEditorCallbackHelper callback;
    CSaveNewExampleDlg dialog(nullptr);
    dialog.Setup(engine, callback, {});
    // Nothing is preselected, so the dialog takes the last database and its root. From the root a
    // main category can be created, but nothing can be saved there, hence Create is enabled and OK
    // is not.
    EXPECT_EQ(dialog.Databases()->currentText(), "T2");
    ASSERT_NE(dialog.Tree()->currentItem(), nullptr);
    EXPECT_EQ(dialog.Tree()->currentItem(), dialog.Tree()->topLevelItem(0));
    EXPECT_TRUE(dialog.CreateButton()->isEnabled());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(Image(dialog.Tree()->topLevelItem(0)), 7) << "the open root";

    // Every image follows its own item's type.
    struct Expected {
        const char* name;
        int image;
    };
    // x3 sits under the same X as x1 and x2 but has type 1, so it must show 4 where they show 0.
    for (const Expected& e : {Expected{"X", 4}, {"x1", 0}, {"x2", 0}, {"x3", 4}, {"Y", 4}, {"y1", 4}}) {
        QTreeWidgetItem* item = Find(dialog.Tree(), e.name);
        // Find gives null for a missing item, and Image would read through it.
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_EQ(Image(item), e.image) << e.name;
    }
    QTreeWidgetItem* x = Find(dialog.Tree(), "X");
    // Opening an item changes its image from 4 to 5 and also selects it. Closing it brings 4 back.
    x->setExpanded(true);
    EXPECT_EQ(Image(x), 5);
    EXPECT_EQ(dialog.Tree()->currentItem(), x);
    x->setExpanded(false);
    EXPECT_EQ(Image(x), 4);

    // Another database: its root is selected.
    dialog.Databases()->setCurrentIndex(0);
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->text(0), "T1");
    EXPECT_EQ(dialog.Tree()->currentItem(), dialog.Tree()->topLevelItem(0));
    // Sys is a main category of type 0, so the rule is the same on the upper level: image 0.
    EXPECT_EQ(Image(Find(dialog.Tree(), "Sys")), 0);

    dialog.resize(100, 100);
    EXPECT_GE(dialog.width(), 250);
    EXPECT_GE(dialog.height(), 300);
    dialog.resize(320, 380);
    dialog.Databases()->setCurrentIndex(1);
    // Looked up again and not taken from x, because changing the database fills the tree anew.
    Find(dialog.Tree(), "X")->setExpanded(true);
    Screenshot(dialog, "example_editor_dialog_136");
}

TEST_F(EditorWindowTest, CreatingCategoriesInTheSaveNewDialog) {
    CEWExmEngineHelper engine;
    engine.SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
    // Holds no callback at first, so categories are created through the engine. The dialog has to
    // notice the callback that is later set on this same helper, and the helper is declared first
    // so that it outlives the dialog.
    CPiloExampleEditorCallbackHelper callback;
    CSaveNewExampleDlg dialog(nullptr);
    dialog.Setup(engine, callback, {"T2", "X", "x2"});
    // A preselected sub-category is a place to save, so OK is enabled. The tree has no level below
    // it, so Create is not.
    EXPECT_EQ(dialog.Tree()->currentItem()->text(0), "x2");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.CreateButton()->isEnabled());
    std::vector<std::pair<UINT, UINT>> asked;
    std::string answer = "X";
    // Stands in for the dialog that asks for a name. It reads answer by reference, so each step
    // sets the next name before it creates, and the ids of the texts that would be shown are
    // noted.
    dialog.SetNameAsker([&](UINT caption, UINT prompt) -> std::optional<std::string> {
        asked.emplace_back(caption, prompt);
        return answer;
    });

    // An existing category name selects the existing item.
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    // Root has two children, X and Y, and must still have two after X is asked for again.
    const int before = dialog.Tree()->topLevelItem(0)->childCount();
    dialog.OnCreateCategory();
    // At the root the texts for a main category are used, 10004 and 10006. Below X it is 10005 and
    // 10007, the pair for a sub-category.
    EXPECT_EQ(asked.back(), std::make_pair(10004u, 10006u));
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->childCount(), before);
    EXPECT_EQ(dialog.Tree()->currentItem(), Find(dialog.Tree(), "X"));
    // The selection is now on X, a main category, where a sub-category can be created but no
    // example saved.
    EXPECT_TRUE(dialog.CreateButton()->isEnabled());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    // A new sub-category enables OK and is the result.
    answer = "新しい";
    // Creates below X, because the previous step left the selection there.
    dialog.OnCreateCategory();
    EXPECT_EQ(asked.back(), std::make_pair(10005u, 10007u));
    EXPECT_EQ(engine_->createdCategories.back(), "T2/X/新しい");
    QTreeWidgetItem* made = dialog.Tree()->currentItem();
    EXPECT_EQ(made->text(0), QString::fromUtf8("新しい"));
    EXPECT_EQ(Image(made), 4);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.CreateButton()->isEnabled());
    // The dialog never runs modally here. The click alone has to move the selection into the
    // result.
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.GetResult().DB, "T2");
    EXPECT_EQ(dialog.GetResult().MainCategory, "X");
    EXPECT_EQ(dialog.GetResult().SubCategory, "新しい");

    // An engine code shows its text and the item is added all the same.
    engine_->categoryCode = 19;
    answer = "Z";
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    dialog.OnCreateCategory();
    // Exactly one message, which also shows that the two earlier creations reported nothing.
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, "engine says 19");
    EXPECT_NE(Find(dialog.Tree(), "Z"), nullptr);

    // Through the browser's callback when one is held.
    callback.SetCallback(ComPtr<IPiloExampleEditorCallback>(callback_.Get()));
    answer = "W";
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    dialog.OnCreateCategory();
    // The fake joins database, main and sub-category with slashes. A main category has no third
    // part, so the entry ends with a slash.
    EXPECT_EQ(callback_->createdCategories, std::vector<std::string>{"T2/W/"});
}

// The example is a new one, so saving has no place to write to and has to open the save dialog.
// The notice closes it, the save reports false and the callback receives nothing.
TEST_F(EditorWindowTest, SaveNewIsCancelledByTheDeletionNoticeAndSetsTheDialogFlag) {
    HandOverAndSend(1, "T2");
    EditorMainFrame* frame = host_.Frame();
    LONG dialog = -1;
    WhenModal([&] {
        ASSERT_NE(frame->OpenSaveNew(), nullptr);
        Editor()->IsDialog(&dialog);
        // Called from inside the dialog's event loop; SaveExample below does not return until the
        // dialog has closed.
        frame->PostDeletionNotice();
    });
    EXPECT_FALSE(host_.Document()->SaveExample(false));
    EXPECT_EQ(dialog, 1);
    EXPECT_TRUE(callback_->saved.empty());
}

TEST_F(EditorWindowTest, CategoryNameAndAboutBoxes) {
    applet::CCategoryNameDlg name(nullptr, EditorString(10005), EditorString(10007));
    EXPECT_EQ(name.windowTitle(), QString::fromUtf8("サブカテゴリ作成"));
    // OK follows the name field both ways: disabled while it is empty, enabled with text, and
    // disabled again once it is cleared.
    EXPECT_FALSE(name.OkButton()->isEnabled());
    name.NameField()->setText(QString::fromUtf8("手紙"));
    EXPECT_TRUE(name.OkButton()->isEnabled());
    EXPECT_EQ(name.Name(), "手紙");
    Screenshot(name, "example_editor_dialog_138");
    name.NameField()->clear();
    EXPECT_FALSE(name.OkButton()->isEnabled());

    Editor()->Show();
    LONG dialog = -1;
    std::string credit;
    WhenModal([&] {
        // The flag has to be read while the box is open; after ShowAboutBox has returned it is 0
        // again.
        Editor()->IsDialog(&dialog);
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        // If the label is missing, credit stays empty for the comparison below.
        if (auto* label = about->findChild<QLabel*>(client::kDictionaryCreditLabel)) credit = label->text().toStdString();
        Screenshot(*about, "example_editor_about");
        // ShowAboutBox waits for the box, so the step has to close it itself.
        about->accept();
    });
    host_.Frame()->ShowAboutBox();
    EXPECT_EQ(dialog, 1);
    EXPECT_EQ(credit, client::kDictionaryCredit);
    Editor()->IsDialog(&dialog);
    EXPECT_EQ(dialog, 0);
}

TEST_F(EditorWindowTest, HelpOpensTheEditorsHelpFileOrSaysItFailed) {
    std::vector<std::pair<std::string, UINT>> opened;
    bool opens = true;
    // Replaces the real opening of help: it notes the path and command and answers with opens, so
    // a failure can be played. It refers to locals of this test and is therefore taken out again
    // at the end.
    applet::SetHelpOpener([&](HWND, const std::string& path, UINT command) {
        opened.emplace_back(path, command);
        return opens;
    });
    mv::testing::TempDir help;
    applet::testing::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", "HelpFiles", help.path().string());
    Editor()->Show();
    const std::string failed = "ヘルプファイルの表示に失敗しました";
    struct Case {
        bool present;
        bool opens;
        std::vector<std::string> boxes;
    };
    // Each failure shows two messages in a fixed order, first the particular reason and then the
    // general one. With the file missing the opener is not even asked, although it would succeed.
    const Case cases[] = {
        {true, true, {}},
        {true, false, {applet::kHelpCannotOpen, failed}},
        {false, true, {applet::kHelpFileNotFound, failed}},
    };
    for (const Case& c : cases) {
        // The folder is shared by all cases, so the file of the previous one has to go before this
        // case decides whether there is one.
        std::filesystem::remove(help.path() / kEditorHelpFile);
        if (c.present) mv::testing::WriteFile(help.path() / kEditorHelpFile, "help");
        opens = c.opens;
        opened.clear();
        reporter_.messages.clear();
        host_.Frame()->OnCommand(ID_HELP_FINDER);
        if (c.present) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].first, (help.path() / kEditorHelpFile).string());
            EXPECT_EQ(opened[0].second, 11u);
        } else {
            EXPECT_TRUE(opened.empty());
        }
        std::vector<std::string> boxes;
        for (const auto& message : reporter_.messages) boxes.push_back(message.text);
        EXPECT_EQ(boxes, c.boxes);
    }
    // The list still holds the two messages of the last case, so there is a last one to look at.
    EXPECT_EQ(reporter_.messages.back().caption, "PiloExampleEditor");
    applet::SetHelpOpener(nullptr);
}


// ---- the frame: commands, menus, toolbar, fonts, closing -------------------

class RecordingHandOver final : public ComponentHandOver {
public:
    // The comparison operator lets a test check the whole sequence of calls, with its order, in a
    // single comparison.
    struct Call {
        std::string progId;
        LONG command;
        std::u16string text;
        bool operator==(const Call&) const = default;
    };
    // Only records, so no component is started. The text is kept as UTF-16, as it is handed over.
    void Deliver(const std::string& progId, LONG command, const std::u16string& text) override {
        calls.push_back({progId, command, text});
    }
    std::vector<Call> calls;
};

using applet::testing::RecordingAgent;

// Keeps only the open or closed state and not the field, so tests recognise the fields by the
// order of the calls.
class RecordingInputMethod final : public InputMethodSwitch {
public:
    void SetOpen(QWidget*, bool open) override { calls.push_back(open); }
    std::vector<bool> calls;
};

// Builds one table entry. In these tests group 10 holds the popup translators and group 40 the
// dictionaries, and the option is the command number that is later delivered to the component.
ComponentEntry Component(const std::string& progId, LONG group, LONG order, LONG option, LONG shortCut, const char* text) {
    ComponentEntry entry;
    entry.ProgID = progId;
    entry.GroupID = group;
    entry.Order = order;
    entry.Option = option;
    entry.ShortCut = shortCut;
    entry.Text = text;
    return entry;
}

// Tests the frame without the COM object: frames are built directly on app_, and what would go to
// other components or to the input method is recorded. Examples go straight to the document and
// focus is sent as an event, so most tests need neither a visible window nor a running event loop.
class EditorFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::EnsureQApplication(); }
    void SetUp() override {
        CoInitialize(nullptr);
        SetDictionaries(3);
    }
    void TearDown() override {
        // Both hooks are global, and the font chooser refers to locals of its test, so they must
        // not outlive it.
        applet::FontSettings::SetFontChooser(nullptr);
        applet::SetKeyLockQuery(nullptr);
        CoUninitialize();
    }
    // Replaces the whole table, and is called before MakeFrame when a test needs another number.
    // Popup.Second is added ahead of Popup.First on purpose of order: the order numbers 2 and 1
    // have to decide, not the insertion. The dictionaries get options 11, 12 and 13, and only the
    // first has a shortcut letter. There are three names, so count goes up to 3.
    void SetDictionaries(int count) {
        ComponentTable table;
        table.Add(Component("Popup.Second", 10, 2, 8, 0, "二"));
        table.Add(Component("Popup.First", 10, 1, 7, 0, "一"));
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < count; ++i)
            table.Add(Component(std::string("Dict.") + names[i], 40, i + 1, 11 + i, i == 0 ? 'E' : 0, names[i]));
        app_.SetComponents(std::move(table));
    }
    // The frame gets pointers to recorders owned by the fixture, which outlive it. Each call
    // builds a new frame, which the tests use to imitate a restart.
    std::unique_ptr<EditorMainFrame> MakeFrame() {
        auto frame = std::make_unique<EditorMainFrame>(app_, &handOver_);
        frame->SetInputMethodSwitch(&ims_);
        return frame;
    }
    // Sends the focus event directly, so a field can become the active one in a frame that was
    // never shown.
    static void Focus(QWidget* field) {
        QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(field, &focus);
    }
    // A new example in place of the current one, whose edits are dropped.
    static void Receive(EditorMainFrame& frame, LONG create, const std::string& textJ, const std::string& textE) {
        // Cleared first, because the take-over of a new example would otherwise open the save
        // question and wait for an answer.
        frame.Document().SetModifiedFlag(false);
        frame.Document().SetModifyObject(create, 1, create ? "T2" : "ID1", "T2", "X", "x1", "和題", "Title", textJ,
                                         textE, "");
        // Runs the take-over at once instead of leaving it to the event loop.
        frame.Document().OnNewDataSent();
    }
    static bool Enabled(EditorMainFrame& frame, UINT command) {
        // Brings the states up to date first, so the answer fits the fields as they are now.
        frame.UpdateCommands();
        return frame.Action(command)->isEnabled();
    }
    // Leaves out separators and hidden actions, so the result is what a user would read in the
    // menu.
    static QStringList VisibleTexts(const QList<QAction*>& actions) {
        QStringList texts;
        for (QAction* action : actions)
            if (action->isVisible() && !action->isSeparator()) texts.push_back(action->text());
        return texts;
    }

    RecordingReporter reporter_;
    QtEditorWindowHost host_;
    CPiloExampleEditorApp app_{host_};
    RecordingHandOver handOver_;
    RecordingInputMethod ims_;
};

TEST_F(EditorFrameTest, EnableRules) {
    auto frame = MakeFrame();
    Receive(*frame, 0, "", "");
    frame->Field(4)->setPlainText("memo");
    // The memo has selected text, so the refusal can only come from the field. The same selection
    // in the title allows the command.
    frame->Field(4)->selectAll();
    Focus(frame->Field(4));
    EXPECT_FALSE(Enabled(*frame, ID_SEND_TO_POPUP)) << "never from the memo";
    frame->Field(0)->selectAll();
    Focus(frame->Field(0));
    EXPECT_TRUE(Enabled(*frame, ID_SEND_TO_POPUP));
    // The text commands follow the two texts.
    EXPECT_FALSE(Enabled(*frame, ID_EXPORT_BOTH));
    EXPECT_FALSE(Enabled(*frame, ID_COPY_BOTH));
    EXPECT_FALSE(Enabled(*frame, ID_EXPORT_JAPANESE));
    frame->TextField(0)->setPlainText(QString::fromUtf8("和文。"));
    EXPECT_TRUE(Enabled(*frame, ID_EXPORT_JAPANESE));
    EXPECT_FALSE(Enabled(*frame, ID_EXPORT_BOTH));
    EXPECT_FALSE(Enabled(*frame, ID_COPY_BOTH));
    frame->TextField(1)->setPlainText("Text.");
    EXPECT_TRUE(Enabled(*frame, ID_COPY_BOTH));
    // Overwrite: an existing example, modified.
    Receive(*frame, 0, "和文。", "Text.");
    // Taking over an example leaves it unmodified, so there is nothing to overwrite until the text
    // changes.
    EXPECT_FALSE(Enabled(*frame, ID_FILE_OVERWRITE));
    frame->TextField(1)->setPlainText("Text!");
    EXPECT_TRUE(Enabled(*frame, ID_FILE_OVERWRITE));
    Receive(*frame, 1, "和文。", "Text.");
    frame->TextField(1)->setPlainText("Text!");
    EXPECT_FALSE(Enabled(*frame, ID_FILE_OVERWRITE)) << "a new example";
    // The dictionary button needs a dictionary.
    frame->UpdateCommands();
    EXPECT_TRUE(frame->ToolBar()->ButtonOf(ID_LOOK_UP_DICTIONARY)->isEnabled());
    // The popup entries remain in the table; only the dictionaries are gone, and a frame built now
    // has to disable the button.
    SetDictionaries(0);
    auto none = MakeFrame();
    none->UpdateCommands();
    EXPECT_FALSE(none->ToolBar()->ButtonOf(ID_LOOK_UP_DICTIONARY)->isEnabled());
}

TEST_F(EditorFrameTest, HandOversAndSpeech) {
    auto agent = MakeComObject<RecordingAgent>();
    app_.SetSpeechAgent(ComPtr<IAppletInterface>(agent.Get()));
    auto frame = MakeFrame();
    // The agent is set before the frame is built, and its menu makes six. The frame built without
    // one has five.
    ASSERT_EQ(frame->menuBar()->actions().size(), 6);
    frame->Field(0)->setPlainText(QString::fromUtf8("和題"));
    frame->Field(0)->selectAll();
    Focus(frame->Field(0));
    using Call = RecordingHandOver::Call;
    // Choosing a dictionary in the menu makes it the current one and looks up the selection at
    // once. That is the first of the two equal calls expected; the toolbar command makes the
    // second.
    frame->Action(ID_DICTIONARY_FIRST + 2)->trigger();
    EXPECT_EQ(app_.SelDict(), 2);
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Action(ID_DICTIONARY_FIRST + 2)->isChecked());
    EXPECT_FALSE(frame->Action(ID_DICTIONARY_FIRST)->isChecked());
    frame->OnCommand(ID_LOOK_UP_DICTIONARY);
    frame->OnCommand(ID_SEND_TO_POPUP);
    frame->OnCommand(ID_GRAMMAR_HELP);
    frame->OnCommand(ID_MAIL_GUIDE);
    // Dict.C has index 2 and so option 13, that is 11 plus 2. Popup.First wins by its order 1 and
    // brings its option 7. The last two go to the same component with different commands and no
    // text, although a text is selected.
    const std::vector<Call> expected = {
        {"Dict.C", 13, u"和題"}, {"Dict.C", 13, u"和題"}, {"Popup.First", 7, u"和題"},
        {kGrammarHelpProgID, 1, u""}, {kGrammarHelpProgID, 0, u""},
    };
    EXPECT_EQ(handOver_.calls, expected);
    frame->OnCommand(ID_SPEAK);
    // Speaking takes two commands in this order: 56 comes first, and only then 13592 with the
    // selected text.
    const std::vector<std::pair<LONG, std::u16string>> spoken = {{56, u"(null)"}, {13592, u"和題"}};
    EXPECT_EQ(agent->commands, spoken);

    // Without an agent: five menus, help the fifth, and speech does nothing.
    app_.SetSpeechAgent(nullptr);
    auto silent = MakeFrame();
    ASSERT_EQ(silent->menuBar()->actions().size(), 5);
    EXPECT_EQ(silent->menuBar()->actions()[4]->text(), QString::fromUtf8("ヘルプ(&H)"));
    silent->Field(0)->setPlainText("x");
    silent->Field(0)->selectAll();
    Focus(silent->Field(0));
    silent->OnCommand(ID_SPEAK);
    // The test still holds the agent, so it can see that no further command reached it.
    EXPECT_EQ(agent->commands.size(), 2u);
}

TEST_F(EditorFrameTest, ThePopupCommandWithoutAPopupTranslatorDoesNothing) {
    ComponentTable table;
    table.Add(Component("Dict.A", 40, 1, 11, 0, "A"));
    app_.SetComponents(std::move(table));
    auto frame = MakeFrame();
    frame->Field(0)->setPlainText(QString::fromUtf8("和題"));
    frame->Field(0)->selectAll();
    Focus(frame->Field(0));
    // The selection alone enables the command; the missing translator shows only when it is
    // carried out, and then without a message.
    EXPECT_TRUE(Enabled(*frame, ID_SEND_TO_POPUP));
    frame->OnCommand(ID_SEND_TO_POPUP);
    EXPECT_TRUE(handOver_.calls.empty());
    EXPECT_TRUE(reporter_.messages.empty()) << "silent";
}

TEST_F(EditorFrameTest, ToolBarAndDictionaryMenus) {
    SetDictionaries(2);
    {
        auto frame = MakeFrame();
        frame->resize(600, 638);
        frame->show();
        const QStringList defaults = {"上書保存", "新規保存", "和文ｺﾋﾟｰ", "英文ｺﾋﾟｰ", "和英ｺﾋﾟｰ", "ルリズ！", "辞書引き", "読み上げ"};
        EXPECT_EQ(frame->ToolBar()->Labels(), defaults);
        // Moves the toolbar away from the default set first, so the reset has something to undo.
        frame->ToolBar()->SetArrangement({ID_EDIT_CUT, ID_FILE_OVERWRITE});
        frame->OnCommand(ID_TOOLBAR_RESET);
        EXPECT_EQ(frame->ToolBar()->Labels(), defaults);
        EXPECT_TRUE(frame->ToolBar()->IsShowLabel());
        auto* button = qobject_cast<QToolButton*>(frame->ToolBar()->ButtonOf(ID_LOOK_UP_DICTIONARY));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup) << "two dictionaries: an arrow";
        Screenshot(*frame, "example_editor_frame_labels");

        // Menu items of the two dictionaries; the rest are gone.
        EXPECT_EQ(frame->Action(ID_DICTIONARY_FIRST)->text(), "A(&E)...");
        EXPECT_EQ(frame->Action(ID_DICTIONARY_FIRST + 1)->text(), "B...");
        // The commands for dictionaries are a fixed range of ids. Those beyond the table exist as
        // actions but are hidden.
        for (UINT id = ID_DICTIONARY_FIRST + 2; id <= ID_DICTIONARY_LAST; ++id) EXPECT_FALSE(frame->Action(id)->isVisible());
        // The arrow's menu: under the button, the current dictionary checked.
        app_.SetSelDict(1);
        frame->ShowDictionaryDropDown();
        QMenu* drop = frame->ToolBar()->DropDownMenu();
        QApplication::processEvents();
        EXPECT_EQ(VisibleTexts(drop->actions()), (QStringList{"A(&E)...", "B..."}));
        EXPECT_TRUE(drop->actions()[1]->isChecked());
        // The menu may not cover its button: its top is at the button's lower edge, with one pixel
        // allowed.
        EXPECT_GE(drop->pos().y(), button->mapToGlobal(QPoint(0, button->height())).y() - 1);
        drop->grab().save(QString::fromStdString((ScreenshotFolder() / "example_editor_dictionary_menu.png").string()));
        drop->hide();

        frame->OnCommand(ID_TOOLBAR_SHOW_LABEL);
        EXPECT_FALSE(frame->ToolBar()->IsShowLabel());
        Screenshot(*frame, "example_editor_frame_no_labels");
        // Stores the hidden labels before the frame goes, so the next frame can read them as after
        // a restart.
        frame->SaveSettingsOnce();
    }
    // Changed between the two frames, since the number of dictionaries decides whether a new
    // frame's button gets an arrow.
    SetDictionaries(1);
    auto again = MakeFrame();
    EXPECT_FALSE(again->ToolBar()->IsShowLabel()) << "labels stay off after a restart";
    auto* button = qobject_cast<QToolButton*>(again->ToolBar()->ButtonOf(ID_LOOK_UP_DICTIONARY));
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->popupMode(), QToolButton::MenuButtonPopup) << "one dictionary: a plain button";
}

TEST_F(EditorFrameTest, TheCustomiseDialogRearrangesTheToolBarAndItsResetIsTheDefaultSet) {
    SetDictionaries(2);
    const QStringList defaults = {"上書保存", "新規保存", "和文ｺﾋﾟｰ", "英文ｺﾋﾟｰ", "和英ｺﾋﾟｰ", "ルリズ！", "辞書引き", "読み上げ"};
    {
        auto frame = MakeFrame();
        frame->resize(600, 638);
        frame->show();
        EXPECT_TRUE(Enabled(*frame, ID_TOOLBAR_CUSTOMIZE));
        bool ran = false;
        // Prepared before the menu item is triggered, because that call returns only after the
        // dialog has closed.
        WhenModal([&] {
            auto* dialog = dynamic_cast<applet::CToolBarCustomizeDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ran = true;
            // The three edit buttons are outside the default set: free to add.
            EXPECT_EQ(dialog->AvailableCommands(), (std::vector<UINT>{0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}));
            EXPECT_EQ(dialog->AvailableList()->item(1)->text(), QString::fromUtf8("切り取り"));
            dialog->CurrentList()->setCurrentRow(0);
            dialog->RemoveSelected();
            // 上書保存 is free again, in its loaded place before the edit buttons.
            EXPECT_EQ(dialog->AvailableCommands(),
                      (std::vector<UINT>{0, ID_FILE_OVERWRITE, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}));
            // The list now reads 0, overwrite, cut, copy, paste, so paste is row 4. The front of
            // the toolbar, emptied just before, is where it goes.
            dialog->AvailableList()->setCurrentRow(4);  // 貼り付け
            dialog->AddSelected();
            // The toolbar changes while the dialog is still open, not only when it is accepted.
            EXPECT_EQ(frame->ToolBar()->Labels().front(), QString::fromUtf8("貼り付け"));
            dialog->findChild<QPushButton*>("reset")->click();
            EXPECT_EQ(frame->ToolBar()->Labels(), defaults) << "Reset is the default set, not the loaded one";
            // The reset took overwrite off the list again, so cut is back at row 1.
            dialog->AvailableList()->setCurrentRow(1);  // 切り取り
            // The selected row decides where a button is added; with the last one selected, cut
            // ends up behind the default buttons.
            dialog->CurrentList()->setCurrentRow(dialog->CurrentList()->count() - 1);
            dialog->AddSelected();
            dialog->resize(460, 300);
            Screenshot(*dialog, "example_editor_toolbar_customize");
            dialog->accept();
        });
        // Through the menu item, as the user chooses it.
        frame->Action(ID_TOOLBAR_CUSTOMIZE)->trigger();
        EXPECT_TRUE(ran);
        QStringList withCut = defaults;
        withCut.push_back(QString::fromUtf8("切り取り"));
        EXPECT_EQ(frame->ToolBar()->Labels(), withCut);
        auto* button = qobject_cast<QToolButton*>(frame->ToolBar()->ButtonOf(ID_LOOK_UP_DICTIONARY));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup) << "the arrow survives the rearranging";
        // A button added later has to get the same size as the labelled ones.
        EXPECT_EQ(frame->ToolBar()->ButtonOf(ID_EDIT_CUT)->size(), frame->ToolBar()->LabelButtonSize());
        frame->UpdateCommands();
        // Cut was added at the end, so the last action is the one to check.
        const auto cut = frame->ToolBar()->actions();
        EXPECT_FALSE(cut.back()->isEnabled()) << "no field active: nothing to cut";
        frame->SaveSettingsOnce();
    }
    auto again = MakeFrame();
    EXPECT_EQ(again->ToolBar()->Labels().back(), QString::fromUtf8("切り取り")) << "the arrangement after a restart";
    again->OnCommand(ID_TOOLBAR_RESET);
    EXPECT_EQ(again->ToolBar()->Labels(), defaults);
    // Stores the default set over the arrangement with cut, which later frames would otherwise
    // read.
    again->SaveSettingsOnce();
}

TEST_F(EditorFrameTest, TheViewFillsStoresAndSwitchesTheInputMethod) {
    auto frame = MakeFrame();
    // An example with every field empty is still taken over; it must clear the five fields and not
    // count as an edit.
    frame->Document().SetModifyObject(0, 1, "", "", "", "", "", "", "", "", "");
    frame->Document().OnNewDataSent();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(frame->Field(i)->toPlainText().isEmpty());
    EXPECT_FALSE(frame->Document().IsModified()) << "the fill writes nothing back";
    Receive(*frame, 0, "和文。", "Text.");
    // An edit goes into the current record at once. The values below are read from the document
    // without a save.
    frame->Field(4)->setPlainText(QString::fromUtf8("メモ"));
    EXPECT_TRUE(frame->Document().IsModified());
    const ExampleRecord& e = *frame->Document().Current();
    const std::vector<std::string> stored = {e.DB, e.MainCategory, e.SubCategory, e.TitleJ, e.TitleE, e.TextJ, e.TextE, e.Memo};
    EXPECT_EQ(stored, (std::vector<std::string>{"T2", "X", "x1", "和題", "Title", "和文。", "Text.", "メモ"}));
    // Drops what the earlier steps may have recorded, so only the two focus changes count: field 2
    // closes the input method and the memo opens it.
    ims_.calls.clear();
    Focus(frame->Field(2));
    Focus(frame->Field(4));
    EXPECT_EQ(ims_.calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(frame->ActiveField(), frame->Field(4));
}

TEST_F(EditorFrameTest, ClosingAsksAndNewAsks) {
    auto frame = MakeFrame();
    frame->show();
    Receive(*frame, 0, "和文。", "Text.");
    frame->TextField(1)->setPlainText("changed");
    std::vector<QString> asked;
    // Two ways to lose the edits, closing the frame and starting a new example. Each must ask with
    // its own text, 10002 and 10001, and a cancel must leave window and text as they were.
    for (auto close : std::vector<std::function<void()>>{[&] { frame->close(); }, [&] { frame->OnCommand(ID_EXAMPLE_NEW); }}) {
        // Prepared anew in each round, since it serves only one dialog.
        WhenModal([&] {
            if (CSaveQueryDlg* query = frame->OpenSaveQuery()) {
                asked.push_back(query->findChild<QLabel*>("control1017")->text());
                query->reject();
            }
        });
        close();
        QApplication::processEvents();
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->TextField(1)->toPlainText(), "changed");
    }
    // Without this count a way that never asked would go unnoticed, as the text would be unchanged
    // then too.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], EditorString(10002));
    EXPECT_EQ(asked[1], EditorString(10001));
    // The keys: Ctrl+N is the new example.
    EXPECT_TRUE(frame->Action(ID_EXAMPLE_NEW)->shortcuts().contains(QKeySequence("Ctrl+N")));
    EXPECT_TRUE(frame->Action(ID_EDIT_UNDO)->shortcuts().contains(QKeySequence("Alt+Backspace")));
    frame->resize(100, 100);
    EXPECT_GE(frame->width(), 280);
    EXPECT_GE(frame->height(), 460);
}

TEST_F(EditorFrameTest, FontsAreChosenStoredAndFixedForTheSchoolProduct) {
    int dialogs = 0;
    bool confirm = true;
    // Stands in for the font dialog: it always changes the font and then answers with confirm, so
    // a cancelled dialog also leaves changed values that must not be stored.
    applet::FontSettings::SetFontChooser([&](applet::LogFont& font, int& pointSize) {
        ++dialogs;
        EXPECT_EQ(app_.ModalDialog(), 1);
        applet::SetFaceName(font.lfFaceName, "Noto Serif CJK JP");
        font.lfWeight = 700;
        // The size is in tenths of a point, so 140 comes back as 14.0 in the next frame. The
        // weight 700 comes back as bold.
        pointSize = 140;
        return confirm;
    });
    {
        auto frame = MakeFrame();
        frame->ChangeFieldFont(0);
        confirm = false;
        frame->ChangeFieldFont(1);
        EXPECT_EQ(dialogs, 2);
        EXPECT_EQ(app_.ModalDialog(), 0);
    }
    HKEY key = nullptr;
    // A result other than 0 means that the key could not be opened; only the confirmed change to
    // field font 0 was stored.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\PiloExampleEditor\\FontEng", 0, KEY_READ, &key), 0)
        << "a cancelled dialog stores nothing";
    auto again = MakeFrame();
    const QFont font = again->TextField(0)->font();
    EXPECT_EQ(font.families().front(), "Noto Serif CJK JP");
    EXPECT_EQ(font.pointSizeF(), 14.0);
    EXPECT_TRUE(font.bold());

    applet::testing::WriteDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", "ProductType", 1);
    // Confirmed again, so that the missing memo font below is due to the product type and not to a
    // cancel.
    confirm = true;
    auto school = MakeFrame();
    // The stored 14 points are ignored for product type 1, and the fixed size is used.
    EXPECT_EQ(school->TextField(0)->font().pointSizeF(), 11.0);
    school->ChangeFieldFont(2);
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\PiloExampleEditor\\FontMemo", 0, KEY_READ, &key), 0);
    // Takes the product type away again, so later frames are not held to the fixed fonts.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP");

    QFontDialog dialog(font);
    // Qt's own dialog is needed for the picture, since a native one is not drawn by the widget
    // that is grabbed.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.resize(520, 420);
    Screenshot(dialog, "example_editor_font_dialog");
}

TEST_F(EditorFrameTest, AMaximisedFrameStoresItsNormalRectangle) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const FrameRect normal{area.left() + 30, area.top() + 40, area.left() + 330, area.top() + 540};
    WriteWindowPos(normal);
    auto frame = MakeFrame();
    frame->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(frame->isMaximized());
    // Makes sure that the maximised size differs from 300 by 500; otherwise the last check could
    // not tell the two rectangles apart.
    EXPECT_NE(frame->geometry().size(), QSize(300, 500));
    frame->SaveSettingsOnce();
    EXPECT_EQ(ReadWindowPos(), normal);
}

TEST_F(EditorFrameTest, StatusBarShowsTheLockKeys) {
    // Answers on for lock 0 and off for the others. Set before the frame is built, so the
    // indicators already show it at their first check.
    applet::SetKeyLockQuery([](int lock) { return lock == 0; });
    auto frame = MakeFrame();
    EXPECT_EQ(frame->LockIndicator(0)->text(), "CAP");
    EXPECT_EQ(frame->LockIndicator(1)->text(), "NUM");
    EXPECT_TRUE(frame->LockIndicator(0)->isEnabled());
    EXPECT_FALSE(frame->LockIndicator(1)->isEnabled());
    EXPECT_EQ(frame->Action(ID_FILE_OVERWRITE)->statusTip(), QString::fromUtf8("編集中の例文を上書き保存"));
}

TEST_F(EditorFrameTest, TheFormIsLaidOutOnEveryResize) {
    auto frame = MakeFrame();
    frame->show();
    // One size is wide and low, the other narrow and tall, so both directions have to be laid out
    // again.
    for (QSize size : {QSize(600, 638), QSize(420, 900)}) {
        frame->resize(size);
        QApplication::processEvents();
        CPiloExampleEditorView* view = frame->View();
        const FormRects rects = view->ControlRects();
        // Laying out the present rectangles for the present size must change nothing. If the view
        // had missed the resize, the result would differ.
        EXPECT_EQ(LayoutControls(rects, view->width(), view->height()), rects) << "laid out for this size";
        EXPECT_EQ(rects.at(1010).y, rects.at(1024).y - 4);
        EXPECT_EQ(rects.at(1013).x, rects.at(1020).x);
        // The field must keep some height in both sizes.
        EXPECT_GT(rects.at(1013).height, 0);
    }
    frame->resize(600, 638);
    Receive(*frame, 0, "来週の会議の日程を確認させてください。", "Let me check the schedule of next week's meeting.");
    frame->Field(4)->setPlainText(QString::fromUtf8("会議の確認に使う。"));
    Screenshot(*frame, "example_editor_frame_japanese");
}

}  // namespace
}  // namespace mv::examples
