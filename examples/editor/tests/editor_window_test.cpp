// The program's Qt side: the applet members on the frame, the save dialogs
// and the category tree, with screenshots of each dialog.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "examples/editor/tests/qt_test_application.h"

#include "examples/applet/help_files.h"
#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/com_pilo_example_editor.h"
#include "examples/editor/frame_settings.h"
#include "examples/editor/program/editor_about_dialog.h"
#include "examples/editor/program/editor_dialogs.h"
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

void Screenshot(QWidget& widget, const std::string& name) {
    widget.show();
    QApplication::processEvents();
    widget.grab().save(QString::fromStdString((ScreenshotFolder() / (name + ".png")).string()));
}

// Runs `step` once a modal dialog runs; a dialog the step leaves open is
// rejected soon after, so that a failing step cannot hang the test.
void WhenModal(std::function<void()> step) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        step();
        QTimer::singleShot(2000, [] {
            if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget())) left->reject();
        });
    });
    timer->start();
}

class EditorWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::EnsureQApplication(); }
    void SetUp() override {
        CoInitialize(nullptr);
        host_.SetApp(&app_);
        CPiloExampleEditorApp::SetInstance(&app_);
        app_.SetUserControl(false);
        engine_->categories["T2"] = {{"X", 1, {{"x1", 0}, {"x2", 0}, {"x3", 1}}}, {"Y", 1, {{"y1", 1}}}};
        engine_->categories["T1"] = {{"Sys", 0, {}}};
    }
    void TearDown() override {
        host_.DestroyMainWindow();
        CPiloExampleEditorApp::SetInstance(nullptr);
        CoUninitialize();
    }

    IPiloExampleEditor* Editor() { return object_.Get(); }
    void HandOverAndSend(LONG create, const char* id) {
        Editor()->Show();
        Editor()->CommandEx(1, nullptr, engine_.Get());
        Editor()->CommandEx(2, nullptr, callback_.Get());
        Bstr i{std::string_view(id)}, db(u"T2"), m(u"X"), s(u"x3"), tj(u"和題"), te(u"Title"), xj(u"和文。"),
            xe(u"Text."), memo(u"");
        Editor()->SetModifyObject(create, 1, i.Get(), db.Get(), m.Get(), s.Get(), tj.Get(), te.Get(), xj.Get(),
                                  xe.Get(), memo.Get());
        QApplication::processEvents();
    }
    static QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text) {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.front();
    }
    static int Image(QTreeWidgetItem* item) { return item->data(0, kItemImageRole).toInt(); }

    RecordingReporter reporter_;
    QtEditorWindowHost host_;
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
    Editor()->SetModifyObject(0, 1, first.Get(), db.Get(), db.Get(), db.Get(), a.Get(), a.Get(), a.Get(), a.Get(), a.Get());
    Editor()->SetModifyObject(0, 1, second.Get(), db.Get(), db.Get(), db.Get(), a.Get(), a.Get(), a.Get(), a.Get(), a.Get());
    EXPECT_FALSE(host_.HasMainWindow());
    Editor()->Show();
    ASSERT_TRUE(host_.HasMainWindow());
    Editor()->GetHwnd(&value);
    EXPECT_NE(value, 0);
    EXPECT_EQ(host_.Document()->Current(), nullptr) << "taken over after the call";
    QApplication::processEvents();
    ASSERT_NE(host_.Document()->Current(), nullptr);
    EXPECT_EQ(host_.Document()->Current()->ID, "second");
    EXPECT_EQ(Editor()->CommandEx(1, nullptr, callback_.Get()), E_OUTOFMEMORY);
}

TEST_F(EditorWindowTest, ExampleShownEditedAndSavedThroughTheCallback) {
    HandOverAndSend(0, "ID1");
    EditorMainFrame* frame = host_.Frame();
    EXPECT_EQ(frame->Field(0)->toPlainText(), QString::fromUtf8("和題"));
    EXPECT_EQ(frame->Field(0)->TextLimit(), 64);
    EXPECT_EQ(frame->Field(4)->TextLimit(), 1024);
    EXPECT_EQ(frame->TextField(0)->toPlainText(), QString::fromUtf8("和文。"));
    LONG dirty = -1;
    Editor()->IsDirty(&dirty);
    EXPECT_EQ(dirty, 0);
    frame->TextField(1)->setPlainText("Text!");
    Editor()->IsDirty(&dirty);
    EXPECT_EQ(dirty, 1);
    frame->OnCommand(ID_FILE_OVERWRITE);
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

TEST_F(EditorWindowTest, TheFrameOpensWhereItWasAndStoresItsRectangleOnce) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    WriteWindowPos({area.left() + 30, area.top() + 40, area.left() + 330, area.top() + 540});
    Editor()->Show();
    EditorMainFrame* frame = host_.Frame();
    EXPECT_EQ(frame->geometry(), QRect(area.left() + 30, area.top() + 40, 300, 500));
    frame->resize(100, 100);
    EXPECT_GE(frame->width(), 280);
    EXPECT_GE(frame->height(), 460);
    frame->setGeometry(area.left() + 200, area.top() + 100, 600, 638);
    frame->SaveSettingsOnce();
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
    Editor()->CommandEx(0, nullptr, nullptr);
    EXPECT_TRUE(host_.Frame()->isVisible());
    app_.LockApp();  // the test's object holds the application
    Editor()->CommandEx(3, nullptr, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(reporter_.messages.empty());
    EXPECT_FALSE(host_.HasMainWindow()) << "closed while held: the window went";
    EXPECT_FALSE(app_.UserControl());
    Editor()->Show();
    ASSERT_TRUE(host_.HasMainWindow());
    EXPECT_EQ(host_.Document()->Current(), nullptr);
    app_.UnlockApp();
}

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
        EXPECT_TRUE(query->Button(1015)->isEnabled());
        EXPECT_EQ(query->findChild<QLabel*>("control1017")->text(), QString::fromUtf8(
            "編集中の例文があります。新しい例文を編集する前に現在の例文を保存しますか？"));
        Screenshot(*query, "example_editor_dialog_132");
        checked = true;
        Bstr db(u"T2"), none(u"");
        Editor()->SetDeletedID(db.Get(), none.Get(), none.Get(), none.Get());
    });
    Bstr id(u"ID2"), db(u"T2"), t(u"t");
    Editor()->SetModifyObject(0, 1, id.Get(), db.Get(), t.Get(), t.Get(), t.Get(), t.Get(), t.Get(), t.Get(), t.Get());
    QApplication::processEvents();
    EXPECT_TRUE(checked);
    EXPECT_EQ(dialog, 1);
    Editor()->IsDialog(&dialog);
    EXPECT_EQ(dialog, 0);
    EXPECT_EQ(host_.Document()->Current()->ID, "ID1") << "cancelled: the edits stay";
    EXPECT_EQ(frame->TextField(1)->toPlainText(), "changed");
}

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
    for (const Expected& e : {Expected{"X", 4}, {"x1", 0}, {"x2", 0}, {"x3", 4}, {"Y", 4}, {"y1", 4}}) {
        QTreeWidgetItem* item = Find(dialog.Tree(), e.name);
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_EQ(Image(item), e.image) << e.name;
    }
    QTreeWidgetItem* x = Find(dialog.Tree(), "X");
    x->setExpanded(true);
    EXPECT_EQ(Image(x), 5);
    EXPECT_EQ(dialog.Tree()->currentItem(), x);
    x->setExpanded(false);
    EXPECT_EQ(Image(x), 4);

    // Another database: its root is selected.
    dialog.Databases()->setCurrentIndex(0);
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->text(0), "T1");
    EXPECT_EQ(dialog.Tree()->currentItem(), dialog.Tree()->topLevelItem(0));
    EXPECT_EQ(Image(Find(dialog.Tree(), "Sys")), 0);

    dialog.resize(100, 100);
    EXPECT_GE(dialog.width(), 250);
    EXPECT_GE(dialog.height(), 300);
    dialog.resize(320, 380);
    dialog.Databases()->setCurrentIndex(1);
    Find(dialog.Tree(), "X")->setExpanded(true);
    Screenshot(dialog, "example_editor_dialog_136");
}

TEST_F(EditorWindowTest, CreatingCategoriesInTheSaveNewDialog) {
    CEWExmEngineHelper engine;
    engine.SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
    CPiloExampleEditorCallbackHelper callback;
    CSaveNewExampleDlg dialog(nullptr);
    dialog.Setup(engine, callback, {"T2", "X", "x2"});
    EXPECT_EQ(dialog.Tree()->currentItem()->text(0), "x2");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.CreateButton()->isEnabled());
    std::vector<std::pair<UINT, UINT>> asked;
    std::string answer = "X";
    dialog.SetNameAsker([&](UINT caption, UINT prompt) -> std::optional<std::string> {
        asked.emplace_back(caption, prompt);
        return answer;
    });

    // An existing category name selects the existing item.
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    const int before = dialog.Tree()->topLevelItem(0)->childCount();
    dialog.OnCreateCategory();
    EXPECT_EQ(asked.back(), std::make_pair(10004u, 10006u));
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->childCount(), before);
    EXPECT_EQ(dialog.Tree()->currentItem(), Find(dialog.Tree(), "X"));
    EXPECT_TRUE(dialog.CreateButton()->isEnabled());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    // A new sub-category enables OK and is the result.
    answer = "新しい";
    dialog.OnCreateCategory();
    EXPECT_EQ(asked.back(), std::make_pair(10005u, 10007u));
    EXPECT_EQ(engine_->createdCategories.back(), "T2/X/新しい");
    QTreeWidgetItem* made = dialog.Tree()->currentItem();
    EXPECT_EQ(made->text(0), QString::fromUtf8("新しい"));
    EXPECT_EQ(Image(made), 4);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.CreateButton()->isEnabled());
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.GetResult().DB, "T2");
    EXPECT_EQ(dialog.GetResult().MainCategory, "X");
    EXPECT_EQ(dialog.GetResult().SubCategory, "新しい");

    // An engine code shows its text and the item is added all the same.
    engine_->categoryCode = 19;
    answer = "Z";
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    dialog.OnCreateCategory();
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, "engine says 19");
    EXPECT_NE(Find(dialog.Tree(), "Z"), nullptr);

    // Through the browser's callback when one is held.
    callback.SetCallback(ComPtr<IPiloExampleEditorCallback>(callback_.Get()));
    answer = "W";
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    dialog.OnCreateCategory();
    EXPECT_EQ(callback_->createdCategories, std::vector<std::string>{"T2/W/"});
}

TEST_F(EditorWindowTest, SaveNewIsCancelledByTheDeletionNoticeAndSetsTheDialogFlag) {
    HandOverAndSend(1, "T2");
    EditorMainFrame* frame = host_.Frame();
    LONG dialog = -1;
    WhenModal([&] {
        ASSERT_NE(frame->OpenSaveNew(), nullptr);
        Editor()->IsDialog(&dialog);
        frame->PostDeletionNotice();
    });
    EXPECT_FALSE(host_.Document()->SaveExample(false));
    EXPECT_EQ(dialog, 1);
    EXPECT_TRUE(callback_->saved.empty());
}

TEST_F(EditorWindowTest, CategoryNameAndAboutBoxes) {
    CCategoryNameDlg name(nullptr, 10005, 10007);
    EXPECT_EQ(name.windowTitle(), QString::fromUtf8("サブカテゴリ作成"));
    EXPECT_FALSE(name.OkButton()->isEnabled());
    name.NameField()->setText(QString::fromUtf8("手紙"));
    EXPECT_TRUE(name.OkButton()->isEnabled());
    EXPECT_EQ(name.Name(), "手紙");
    Screenshot(name, "example_editor_dialog_138");
    name.NameField()->clear();
    EXPECT_FALSE(name.OkButton()->isEnabled());

    Editor()->Show();
    LONG dialog = -1;
    WhenModal([&] {
        Editor()->IsDialog(&dialog);
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        Screenshot(*about, "example_editor_about");
        about->accept();
    });
    host_.Frame()->ShowAboutBox();
    EXPECT_EQ(dialog, 1);
    Editor()->IsDialog(&dialog);
    EXPECT_EQ(dialog, 0);
}

TEST_F(EditorWindowTest, HelpOpensTheEditorsHelpFileOrSaysItFailed) {
    std::vector<std::pair<std::string, UINT>> opened;
    bool opens = true;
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
    const Case cases[] = {
        {true, true, {}},
        {true, false, {applet::kHelpCannotOpen, failed}},
        {false, true, {applet::kHelpFileNotFound, failed}},
    };
    for (const Case& c : cases) {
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
    EXPECT_EQ(reporter_.messages.back().caption, "PiloExampleEditor");
    applet::SetHelpOpener(nullptr);
}

}  // namespace
}  // namespace mv::examples
