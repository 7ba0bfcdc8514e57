// The main view over the document and the real example engine (served in
// its own process) on the sample examples, offscreen, with screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/browser_process.h"
#include "examples/browser/view/browser_strings.h"
#include "examples/browser/view/example_clipboard.h"
#include "examples/browser/view/main_view.h"
#include "examples/browser/view/tests/view_test_support.h"
#include "examples/browser/view/search_config.h"
#include "platform/com/apartment.h"
#include "platform/win32/codepage.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/messages.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using namespace std::chrono_literals;
using applet::testing::WriteString;
using testing::EnsureQApplication;
using testing::ScreenshotFolder;

// Fixture that gives each test its own temporary root, document and view, built in SetUp and taken
// down in TearDown in reverse order. Tests drive the view directly and then read back the widgets,
// the document's selection and the engine's store, so a disagreement between these layers shows up
// as a failure.
class MainViewTest : public ::testing::Test {
protected:
    // The order matters: the sample examples and COM must be ready before the document
    // initializes, the document's stored state is reset before the view is built on it, and the
    // view gets its size before InitView lays it out and LoadData fills the trees.
    void SetUp() override {
        EnsureQApplication();
        ASSERT_TRUE(testing::UseSampleExamples(root_.path()));
        // COM answers S_FALSE when a thread is already initialized, so insisting on S_OK also
        // checks that the previous test balanced its own call with the CoUninitialize in TearDown.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        com::SetLocalServersRunApart(true);
        document_.emplace();
        document_->Initialize(0);
        // Every test starts on the first database's category tab, whatever
        // the one before left in the registry.
        document_->SetSelectedTab(0);
        document_->SetSelectedTitle(0);
        // The search conditions are stored outside the view as well, and some tests write targets
        // such as 2 or 99. Writing a default set here keeps such a leftover from steering the next
        // test's searches.
        WriteSearchConditions({});
        // The view is built on a reference to the document, so the document has to be in place
        // first and has to stay there for as long as the view lives.
        view_.emplace(*document_);
        view_->resize(360, 480);
        view_->InitView(360, 480);
        view_->LoadData();
        view_->show();
        // Delivers the events that showing the window has queued, so that tests find visible
        // widgets with their final geometry.
        QApplication::processEvents();
    }
    // The view goes first because it refers to the document. The document is closed and destroyed
    // while COM is still initialized, since it talks to the engine through COM; CoUninitialize
    // must therefore stay last.
    void TearDown() override {
        view_.reset();
        document_->Close();
        document_.reset();
        CoUninitialize();
    }

    // A search finishes asynchronously: after starting one, a test has to wait here before it
    // reads the hits or the result list. Tests assert the result, so running past the limit counts
    // as a failure and not as an empty result.
    bool PumpUntilSearchDone(std::chrono::milliseconds limit = 20s) {
        return testing::PumpUntilSearchDone(*document_, limit);
    }
    // Compares the UTF-8 key text exactly and gives -1 for an unknown name. Callers assert a valid
    // index before using it, because a cast of -1 to size_t would index far outside the list.
    int IndexOf(const std::string& name) const {
        for (std::size_t i = 0; i < view_->Databases().size(); ++i)
            if (view_->Databases()[i]->keyText == name) return static_cast<int>(i);
        return -1;
    }
    // Events are processed first so that pending layout and painting are in the picture. The name
    // comes without its extension, which is appended here.
    void Screenshot(const std::string& name) {
        QApplication::processEvents();
        view_->grab().save(QString::fromStdString((ScreenshotFolder() / (name + ".png")).string()));
    }

    // Collects the message boxes the code under test raises and replies to them with its answer
    // field, so questions can be checked without a user. Declared before the document and the
    // view, it is also destroyed after them.
    applet::testing::RecordingReporter reporter_;
    mv::testing::TempDir root_;
    // Optional, so that construction can wait until SetUp has prepared the examples and COM, and
    // so that TearDown can destroy the document before COM is shut down.
    std::optional<CPiloExampleBrowserDoc> document_;
    std::optional<CMainView> view_;
};

// Looks at the direct children only. A category that has not been fetched holds a placeholder
// child, which gives Qt something to draw an expander for; expanding the category replaces it with
// the real entries.
bool HasPlaceholder(const QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == QLatin1String(kPlaceholderText)) return true;
    return false;
}

TEST_F(MainViewTest, TreesFillOnDemandAndFetchEachCategoryOnce) {
    ASSERT_GE(view_->Databases().size(), 2u);
    EXPECT_EQ(view_->DatabaseSelector()->count(), static_cast<int>(view_->Databases().size()));
    // Only the current database's tree is filled at first.
    CCategoryTreeCtrl* first = view_->Tree(0);
    ASSERT_NE(first->Root(), nullptr);
    EXPECT_TRUE(first->Root()->isExpanded());
    EXPECT_EQ(CCategoryTreeCtrl::Image(first->Root()), 7);
    // A null root is the sign of a tree that has not been filled. Selecting the database fills it,
    // as the next steps show.
    EXPECT_EQ(view_->Tree(1)->Root(), nullptr);
    EXPECT_TRUE(first->isVisible());

    const int scene = IndexOf("場面別");
    ASSERT_GE(scene, 0);
    view_->SelectDatabase(scene);
    CCategoryTreeCtrl* tree = view_->Tree(scene);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(view_->DatabaseSelector()->currentText().toStdString(), "場面別");
    // The same record object is expected, not an equal copy: document and view share the database
    // entries.
    EXPECT_EQ(document_->CurrentDatabase(), view_->Databases()[static_cast<std::size_t>(scene)]);
    QTreeWidgetItem* mainItem = tree->Root()->child(0);
    ASSERT_NE(mainItem, nullptr);
    EXPECT_TRUE(HasPlaceholder(mainItem));
    mainItem->setExpanded(true);
    // The count after the first expansion is kept as the reference. If collapsing and expanding
    // fetched the category again and appended the result, the comparison at the end of this block
    // would see more children.
    const int children = mainItem->childCount();
    EXPECT_GT(children, 0);
    EXPECT_FALSE(HasPlaceholder(mainItem));
    // The image follows the expansion state: 1 for an open category, 0 once it is closed again.
    // The root has its own image, 7, checked above.
    EXPECT_EQ(CCategoryTreeCtrl::Image(mainItem), 1);
    mainItem->setExpanded(false);
    EXPECT_EQ(CCategoryTreeCtrl::Image(mainItem), 0);
    mainItem->setExpanded(true);
    EXPECT_EQ(mainItem->childCount(), children);

    // A subcategory's examples by Japanese title; selecting the subcategory
    // leaves no current example.
    QTreeWidgetItem* subItem = mainItem->child(0);
    subItem->setExpanded(true);
    ASSERT_GT(subItem->childCount(), 0);
    EXPECT_FALSE(HasPlaceholder(subItem));
    const ExampleTreeItem* example = CCategoryTreeCtrl::Record(subItem->child(0));
    EXPECT_EQ(subItem->child(0)->text(0).toStdString(), example->titleJ);
    tree->setCurrentItem(subItem->child(0));
    // These are pointer comparisons. The selection refers to the very records attached to the tree
    // items, and choosing an example also fills in the subcategory and database levels above it.
    EXPECT_EQ(document_->Selection().example, example);
    EXPECT_EQ(document_->Selection().subCategory, CCategoryTreeCtrl::Record(subItem));
    EXPECT_EQ(document_->Selection().tab, CCategoryTreeCtrl::Record(tree->Root()));
    EXPECT_TRUE(view_->IsCommandEnabled(CMainView::kCommandChangeExample));
    EXPECT_TRUE(view_->IsCommandEnabled(CMainView::kCommandAddBookmark));
    // Moving up from the example to its subcategory has to clear the example but keep a record.
    // Changing an example and adding a bookmark depend on the example, so both commands go off
    // again.
    tree->setCurrentItem(subItem);
    EXPECT_EQ(document_->Selection().example, nullptr);
    EXPECT_EQ(document_->Selection().record, CCategoryTreeCtrl::Record(subItem));
    EXPECT_FALSE(view_->IsCommandEnabled(CMainView::kCommandChangeExample));
    EXPECT_FALSE(view_->IsCommandEnabled(CMainView::kCommandAddBookmark));
    Screenshot("example_browser_category_tab");
}

TEST_F(MainViewTest, SwitchTypeDatabasesListEnglishTitlesAndEmptyOnesOnlyTheirRoot) {
    // Guards the loop against proving nothing: if no sample database had a nonzero type, the
    // English branch would not run and the test would pass without having checked it.
    bool sawSwitch = false;
    for (std::size_t i = 0; i < view_->Databases().size(); ++i) {
        view_->SelectDatabase(static_cast<int>(i));
        CCategoryTreeCtrl* tree = view_->Tree(static_cast<int>(i));
        ASSERT_NE(tree->Root(), nullptr);
        // Expanding everything also fetches everything, which is why the walk below may demand
        // that no placeholder is left at any depth.
        view_->ExpandAll();
        EXPECT_EQ(document_->Selection().tab, CCategoryTreeCtrl::Record(tree->Root()));
        // The iterator visits the root and its descendants alike, so each item is checked for a
        // record before the examples are singled out.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            EXPECT_NE((*it)->text(0), QLatin1String(kPlaceholderText));
            const ExampleTreeItem* record = CCategoryTreeCtrl::Record(*it);
            ASSERT_NE(record, nullptr);
            if (record->kind != TreeItemKind::kExample) continue;
            // The database's type decides the caption: zero shows the Japanese title, any other
            // value the English one.
            const bool english = view_->Databases()[i]->databaseType != 0;
            sawSwitch = sawSwitch || english;
            EXPECT_EQ((*it)->text(0).toStdString(), english ? record->titleE : record->titleJ);
        }
        // Collapsing closes the main categories but leaves the root open, and the current item
        // moves to the root so that it does not stay on an item that is now hidden.
        view_->CollapseAll();
        EXPECT_TRUE(tree->Root()->isExpanded());
        EXPECT_EQ(tree->currentItem(), tree->Root());
        for (int m = 0; m < tree->Root()->childCount(); ++m) EXPECT_FALSE(tree->Root()->child(m)->isExpanded());
    }
    EXPECT_TRUE(sawSwitch);
}

TEST_F(MainViewTest, ADatabaseWithoutCategoriesShowsItsExpandedRootAlone) {
    // The user's database, emptied before its tree is filled; the engine's
    // store outlives the test, so no other test may rely on it.
    const int last = IndexOf("ユーザ");
    // Zero is excluded along with -1: the database at index 0 is selected in SetUp, so its tree is
    // already filled and could not show what an empty database looks like on first display.
    ASSERT_GT(last, 0);
    // The removal below goes straight to the engine and bypasses the view. A tree that was already
    // filled would still show the old categories, so it has to be untouched at this point.
    ASSERT_EQ(view_->Tree(last)->Root(), nullptr);
    const std::string name = view_->Databases()[static_cast<std::size_t>(last)]->keyText;
    CEWExmEngineHelper& engine = document_->EngineClient();
    std::vector<std::string> names;
    std::vector<LONG> types;
    // The names are gathered completely before the first removal, so the loop does not depend on a
    // list that shrinks while it runs. Zero is the engine's success code here.
    ASSERT_EQ(engine.GetAllCategories(name, "", names, types), 0);
    for (const std::string& category : names) ASSERT_EQ(engine.RemoveCategory(name, category, ""), 0) << category;
    view_->SelectDatabase(last);
    QTreeWidgetItem* root = view_->Tree(last)->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(CCategoryTreeCtrl::Image(root), 7);
    EXPECT_EQ(document_->Selection().tab, CCategoryTreeCtrl::Record(root));
}

TEST_F(MainViewTest, LayoutFollowsTheFormulas) {
    // Taken from the style in use, because the field width below leaves room for a scroll bar
    // whose extent differs from style to style.
    const int scrollBar = view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    struct Case {
        int width, height;
    };
    for (const Case size : {Case{300, 400}, Case{360, 480}, Case{640, 300}, Case{900, 700}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        view_->resize(size.width, size.height);
        // Lets pending resize events reach the view; the rectangles read below must belong to the
        // new size.
        QApplication::processEvents();
        const ViewRect tab = CMainView::RectOf(view_->TabControl());
        // The tab control keeps a margin of 2 at the left, top and right: in a view 360 wide it
        // runs from 2 to 358. The display area ends 4 above the bottom, at 476 for a height of
        // 480.
        EXPECT_EQ(tab.left, 2);
        EXPECT_EQ(tab.top, 2);
        EXPECT_EQ(tab.right, size.width - 2);
        const ViewRect d = view_->DisplayArea();
        EXPECT_EQ(d.bottom, size.height - 4);
        EXPECT_EQ(CMainView::RectOf(view_->DisplayBox()), d);
        // The box stays hidden and still has to follow the display area exactly, so its geometry
        // is checked although nothing of it is drawn.
        EXPECT_FALSE(view_->DisplayBox()->isVisible());
        const ViewRect label = CMainView::RectOf(view_->Label());
        EXPECT_EQ(label.left, d.left + 2);
        EXPECT_EQ(label.top, d.top + 4);
        const int x = label.right + 4;
        // The 84 covers the two buttons behind the field: twice a gap of 4 and a width of 36 makes
        // 80, and 4 more remain. The second button thus ends at x + width + 80, which is d.right -
        // d.left - scrollBar - 4.
        const int width = d.right - x - d.left - scrollBar - 84;
        for (const QWidget* field : {static_cast<QWidget*>(view_->DatabaseSelector()),
                                     static_cast<QWidget*>(view_->SearchField())}) {
            const ViewRect r = CMainView::RectOf(field);
            EXPECT_EQ(r.left, x);
            EXPECT_EQ(r.top, d.top + 2);
            EXPECT_EQ(r.right - r.left, width);
        }
        const ViewRect first = CMainView::RectOf(view_->FirstButton());
        // The bottom is copied from the measured rectangle, so the comparison covers left, top and
        // right and leaves the button's height open. The same goes for the second button.
        EXPECT_EQ(first, (ViewRect{x + width + 4, d.top + 2, x + width + 40, first.bottom}));
        const ViewRect second = CMainView::RectOf(view_->SecondButton());
        EXPECT_EQ(second, (ViewRect{first.right + 4, d.top + 2, first.right + 40, second.bottom}));
        const int top = d.top + (label.bottom - label.top) + 12;
        // The right edge is the left edge plus a width of d.right - 8; the width is taken from the
        // display area's right coordinate and not from its own width, so it must not be simplified
        // to d.right - 6.
        const ViewRect list{d.left + 2, top, d.left + 2 + d.right - 8, d.bottom - 2};
        EXPECT_EQ(CMainView::RectOf(view_->ResultList()), list);
        // The trees and the result list share one rectangle, so switching tabs or databases has to
        // change visibility and nothing else.
        for (int i = 0; i < CMainView::kTreeCount; ++i) EXPECT_EQ(CMainView::RectOf(view_->Tree(i)), list);
    }
}

TEST_F(MainViewTest, TabsSwitchTheirControlsAndTooltips) {
    EXPECT_EQ(view_->FirstButton()->toolTip().toStdString(), "すべてのツリーを開きます");
    EXPECT_EQ(view_->SecondButton()->toolTip().toStdString(), "すべてのツリーを閉じます");
    EXPECT_EQ(view_->Label()->text().toStdString(), "データベース");
    // Both tabs use the same label and the same two buttons. Switching has to change their texts
    // and tooltips together with the controls shown, and to record the new tab in the document.
    view_->TabControl()->setCurrentIndex(1);
    EXPECT_EQ(document_->SelectedTab(), 1);
    EXPECT_EQ(view_->FirstButton()->toolTip().toStdString(), "検索を開始します");
    EXPECT_EQ(view_->SecondButton()->toolTip().toStdString(), "検索条件を設定します");
    EXPECT_EQ(view_->Label()->text().toStdString(), "検索文字列");
    // Nothing has been typed yet, and the search button is enabled only while there is text to
    // search for. The check after setEditText shows the other side.
    EXPECT_FALSE(view_->FirstButton()->isEnabled());
    EXPECT_FALSE(view_->DatabaseSelector()->isVisible());
    for (int i = 0; i < CMainView::kTreeCount; ++i) EXPECT_FALSE(view_->Tree(i)->isVisible());
    // The search tab has no result to point at yet, so the document has no current record. Going
    // back to the category tab has to bring the tree's selection back, as the last check requires.
    EXPECT_EQ(document_->Selection().record, nullptr);
    view_->SearchField()->setEditText("meet");
    EXPECT_TRUE(view_->FirstButton()->isEnabled());
    Screenshot("example_browser_search_tab_typed");
    view_->TabControl()->setCurrentIndex(0);
    EXPECT_TRUE(view_->Tree(document_->SelectedTitle())->isVisible());
    EXPECT_NE(document_->Selection().record, nullptr);
}

TEST_F(MainViewTest, AutoSearchSearchesTheFirst32CharactersAndSelectsTheFirstHit) {
    // Five Japanese characters and 35 letters make 40 characters but 50 bytes in UTF-8. Cutting to
    // 32 characters leaves the five and 27 letters; a cut by bytes would leave fewer and fail the
    // comparison below.
    const std::string text = "打ち合わせ" + std::string(35, 'x');
    view_->AutoSearch(text);
    EXPECT_EQ(document_->SelectedTab(), 1);
    EXPECT_EQ(view_->TabControl()->currentIndex(), 1);
    EXPECT_EQ(view_->SearchField()->currentText(), QString::fromStdString(text).left(32));
    ASSERT_TRUE(PumpUntilSearchDone());
    // The shortened text still ends in a run of x that the samples do not contain, so the search
    // completes without a hit.
    EXPECT_EQ(view_->ResultList()->count(), 0);

    view_->AutoSearch("打ち合わせ");
    ASSERT_TRUE(PumpUntilSearchDone());
    ASSERT_EQ(view_->ResultList()->count(), 3);
    EXPECT_EQ(view_->ResultList()->currentRow(), 0);
    EXPECT_EQ(view_->ResultList()->item(0)->text().toStdString(), "打ち合わせの依頼");
    Screenshot("example_browser_search_tab");

    // With the result list focused no edit command applies to the field.
    view_->SearchField()->lineEdit()->selectAll();
    // A widget reports focus only in an active window, so the window is activated before the list
    // is focused and the events are processed before the result is asserted.
    view_->activateWindow();
    view_->ResultList()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(view_->ResultList()->hasFocus());
    // The field's text was selected beforehand, so cut and copy are refused because of the focus
    // and not for want of a selection. Once the field has the focus again, copy applies to that
    // same selection.
    for (UINT command : {CMainView::kCommandCut, CMainView::kCommandCopy, CMainView::kCommandPaste,
                         CMainView::kCommandClear, CMainView::kCommandSelectAll, CMainView::kCommandUndo})
        EXPECT_FALSE(view_->IsCommandEnabled(command)) << command;
    view_->SearchField()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(view_->IsCommandEnabled(CMainView::kCommandSelectAll));
    EXPECT_TRUE(view_->IsCommandEnabled(CMainView::kCommandCopy));

    // A search without hits selects nothing.
    const std::string nothing = "zzzqqq";
    // The phrase is passed by address, so it needs a named string that is still there when the
    // call runs.
    view_->StartPhraseSearch(&nothing);
    ASSERT_TRUE(PumpUntilSearchDone());
    EXPECT_EQ(view_->ResultList()->count(), 0);
    EXPECT_EQ(view_->ResultList()->currentItem(), nullptr);
}

TEST_F(MainViewTest, TheStoredConditionsChooseTheDatabasesAndHitsShowTheirExample) {
    struct Case {
        const char* what;
        // Zero searches all databases, a number within the list means the database at that
        // position counted from one, and a number past the end falls back to all. Target 2 is
        // therefore Databases()[1].
        DWORD target;
        const char* text;
        std::vector<std::string> databases;  // of the hits, in order
        // Null marks a case in which no first title is compared; with no hits, the loop then
        // checks that nothing is selected.
        const char* firstTitle;
    };
    // The cases with target 2 rely on this database being second in the list. Should the sample
    // order change, the failure appears here and not as a puzzling set of hits.
    ASSERT_EQ(view_->Databases()[1]->keyText, "場面別");
    // Words of the sample examples that the shipped collection does not use.
    const Case cases[] = {
        {"all databases", 0, "打ち合わせ", {"場面別", "メール", "表現別"}, "打ち合わせの依頼"},
        {"not in the second database", 2, "ご注文、", {}, nullptr},
        {"in the second database, listed at every location", 2, "打ち合わせ", {"場面別", "メール", "表現別"},
         "打ち合わせの依頼"},
        {"not in the second database, searched everywhere", 0, "ご注文、", {"ひな形", "メール", "表現別"},
         "注文へのお礼"},
        {"a target past the list searches all", 99, "打ち合わせ", {"場面別", "メール", "表現別"}, "打ち合わせの依頼"},
        {"a switch-type database by English title", 0, "金曜日です", {"重要語"}, "Deadline"},
        {"no hits", 0, "zzzqqq", {}, nullptr},
    };
    view_->ShowSearchTab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchConditions conditions;
        conditions.target = c.target;
        // Each case stores its conditions before starting the search, because the search goes by
        // the stored set and takes no target of its own.
        WriteSearchConditions(conditions);
        const std::string text = c.text;
        view_->StartPhraseSearch(&text);
        ASSERT_TRUE(PumpUntilSearchDone());
        std::vector<std::string> databases;
        for (const auto& hit : document_->SearchHits()) databases.push_back(hit->database);
        // Both lists are sorted before the comparison, so it tells which databases the hits come
        // from and how often, but not their order. The order matters only for the first hit, which
        // is checked by its title below.
        std::sort(databases.begin(), databases.end());
        std::vector<std::string> expected = c.databases;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(databases, expected);
        if (!c.firstTitle) {
            if (databases.empty()) {
                EXPECT_EQ(view_->ResultList()->currentItem(), nullptr);
                EXPECT_EQ(document_->Selection().record, nullptr);
            }
            continue;
        }
        ASSERT_NE(view_->ResultList()->currentItem(), nullptr);
        EXPECT_EQ(view_->ResultList()->currentRow(), 0);
        EXPECT_EQ(view_->ResultList()->item(0)->text().toStdString(), c.firstTitle);
        // The first hit's example is selected in its database's tree.
        const ExampleData& first = *document_->SearchHits().front();
        // Selecting a hit reaches across the tabs: the example is selected through its database's
        // tree, while the search tab stays in front. The hit's id has to match the example's key
        // and its database the root's key.
        const ExampleTreeItem* example = document_->Selection().example;
        ASSERT_NE(example, nullptr);
        EXPECT_EQ(example->keyText, first.id);
        EXPECT_EQ(document_->Selection().tab->keyText, first.database);
        EXPECT_EQ(document_->SelectedTab(), 1);
    }
}

TEST_F(MainViewTest, ProgressNotificationsComeEveryTwentiethRecord) {
    view_->ShowSearchTab();
    // Needed for the last check: with an empty field the search button would stay disabled even
    // after the search has ended.
    view_->SearchField()->setEditText("x");
    // No search runs here; the notification handlers are called by hand. The results fit the
    // record count divided by 20 without a remainder: 100 gives 5, and 10 gives 0, so a count
    // below 20 has to be survived without a usable interval.
    EXPECT_EQ(view_->OnPreSearch(100), 5);
    EXPECT_EQ(view_->OnPreSearch(10), 0);
    CSearchProgressDlg* progress = view_->ProgressDialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(view_->FirstButton()->isEnabled());
    // Eight notifications bring the bar to 40, which is 5 for each. Thirty more would take it to
    // 190, so the second loop shows that the bar stops at 100.
    for (int i = 0; i < 8; ++i) view_->OnNotifyCount(i);
    EXPECT_EQ(progress->Bar()->value(), 40);
    QApplication::processEvents();
    progress->grab().save(QString::fromStdString((ScreenshotFolder() / "example_browser_search_progress.png").string()));
    for (int i = 0; i < 30; ++i) view_->OnNotifyCount(i);
    EXPECT_EQ(progress->Bar()->value(), 100);
    // The end of the search undoes what OnPreSearch did: the progress window is hidden and the
    // search button enabled again.
    view_->OnSearchDone(0);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(view_->FirstButton()->isEnabled());
}

TEST_F(MainViewTest, TheConditionDialogWritesEveryChangeAndKeepsATargetPastTheList) {
    SearchConditions stored;
    stored.target = 99;
    stored.memo = 0;
    // Stored before the dialog is opened, so that the dialog has to take its state from there.
    WriteSearchConditions(stored);
    view_->ShowSearchTab();
    view_->ShowSearchConditions();
    CSearchConditionDlg* dialog = view_->ConditionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The first entry stands for all databases, so the list is one longer than the view's and a
    // database's entry is its index plus one: entry 2 is Databases()[1]. The entry numbers thereby
    // equal the stored targets.
    ASSERT_EQ(dialog->Targets()->count(), static_cast<int>(view_->Databases().size()) + 1);
    EXPECT_EQ(dialog->Targets()->currentText().toStdString(), "すべてのデータベース");
    EXPECT_EQ(dialog->Targets()->itemText(2).toStdString(), view_->Databases()[1]->keyText);
    EXPECT_FALSE(dialog->Box(CSearchConditionDlg::kIdMemo)->isChecked());
    EXPECT_TRUE(dialog->Box(CSearchConditionDlg::kIdTitle)->isChecked());
    // Showing the dialog must not write anything. Target 99 has no entry and appears as the first
    // one, yet the stored value has to remain 99.
    EXPECT_EQ(ReadSearchConditions(), stored);
    QApplication::processEvents();
    dialog->grab().save(QString::fromStdString((ScreenshotFolder() / "example_browser_search_conditions.png").string()));

    // The click is stored at once, without a confirming step, and changes only the memo flag; the
    // 99 survives. It is replaced when a database is actually chosen, which the next step does.
    dialog->Box(CSearchConditionDlg::kIdMemo)->click();
    EXPECT_EQ(ReadSearchConditions(), (SearchConditions{99, 1, 1, 1, 1}));
    dialog->Targets()->setCurrentIndex(2);
    EXPECT_EQ(ReadSearchConditions(), (SearchConditions{2, 1, 1, 1, 1}));
    // The category tab hides the dialog.
    view_->ShowCategoryTab();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(MainViewTest, TheEditorsSaveGoesIntoTheNamedDatabasesTree) {
    const int mail = IndexOf("メール");
    ASSERT_GE(mail, 0);
    // Saves into a database that is not the current one. The returned id is empty on failure; on
    // success the view switches to that database and selects the new example below its
    // subcategory.
    const std::string id = view_->SaveData(false, "", "メール", "依頼", "打ち合わせ", "新しい依頼", "A new request",
                                           "本文", "Text", "");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(document_->SelectedTitle(), mail);
    EXPECT_EQ(view_->DatabaseSelector()->currentIndex(), mail);
    QTreeWidgetItem* current = view_->Tree(mail)->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0).toStdString(), "新しい依頼");
    EXPECT_EQ(current->parent()->text(0).toStdString(), "打ち合わせ");
    // The new example could enter the tree twice, once when its subcategory is fetched from the
    // engine and once when it is inserted after the save. Exactly one item with the title has to
    // be there.
    int copies = 0;
    for (int i = 0; i < current->parent()->childCount(); ++i)
        copies += current->parent()->child(i)->text(0) == current->text(0);
    EXPECT_EQ(copies, 1);
    EXPECT_FALSE(HasPlaceholder(current->parent()));
}


// Editing on the category tab, through the document and the real engine.
class TreeEditingTest : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        mail_ = IndexOf("メール");
        scene_ = IndexOf("場面別");
        ASSERT_GE(mail_, 0);
        ASSERT_GE(scene_, 0);
        // The user's own data in the mail database: a main category with a
        // subcategory of two examples and an empty one, and a second main
        // category.
        view_->CreateCategory("メール", "私の分類", "挨拶");
        view_->CreateCategory("メール", "私の分類", "空き");
        view_->CreateCategory("メール", "別の分類", "");
        ASSERT_FALSE(view_->SaveData(false, "", "メール", "私の分類", "挨拶", "おはよう", "Good morning",
                                     "おはようございます。", "Good morning.", "朝の挨拶")
                         .empty());
        ASSERT_FALSE(view_->SaveData(false, "", "メール", "私の分類", "挨拶", "こんばんは", "Good evening",
                                     "こんばんは。", "Good evening.", "")
                         .empty());
    }
    // The item at the path below the database's root (the root for an empty
    // path), opened on the way and selected; null when a step is missing.
    QTreeWidgetItem* Select(int database, std::initializer_list<const char*> path) {
        // Makes the helper usable from either tab and any database, since the selection is read
        // from the visible tree.
        view_->ShowCategoryTab();
        view_->SelectDatabase(database);
        CCategoryTreeCtrl* tree = view_->Tree(database);
        QTreeWidgetItem* item = tree->Root();
        for (const char* name : path) {
            // Expanding comes before the search: an unfetched category has only its placeholder
            // below it, so no name could match.
            item->setExpanded(true);
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < item->childCount() && !found; ++i)
                if (item->child(i)->text(0) == QString::fromUtf8(name)) found = item->child(i);
            if (!found) return nullptr;
            item = found;
        }
        // Moving the current item also updates the document's selection, which the enabled
        // commands are judged by. When a step is missing, the function has returned before this
        // line and the tree keeps its former current item.
        tree->setCurrentItem(item);
        return item;
    }
    // Accepts null and then returns an empty list, so the result of Select can be passed in
    // directly. For a category that was not expanded it would return the placeholder's text, hence
    // the expansions before its uses.
    std::vector<std::string> Children(const QTreeWidgetItem* item) const {
        std::vector<std::string> texts;
        for (int i = 0; item && i < item->childCount(); ++i) texts.push_back(item->child(i)->text(0).toStdString());
        return texts;
    }
    // What the engine holds below a category, read afresh.
    std::vector<std::string> StoredTitles(int database, const std::string& main, const std::string& sub) {
        std::vector<ExampleTreeItem*> list;
        document_->LoadExamples(view_->Databases()[static_cast<std::size_t>(database)]->keyText, main, sub, list);
        std::vector<std::string> titles;
        for (const ExampleTreeItem* record : list) titles.push_back(record->titleJ);
        // Sorted by bytes so that the engine's order plays no part. Expected lists have to be
        // written in that order too: おはよう comes before こんばんは.
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    bool Enabled(UINT command) const { return view_->IsCommandEnabled(command); }

    int mail_ = -1;
    int scene_ = -1;
};

TEST_F(TreeEditingTest, ARecordPastesOnlyWhereItFitsAndOutsideItsOwnParent) {
    using Path = std::initializer_list<const char*>;
    // Serves for both the tree's order and the sorted titles from the engine. That works because
    // the examples were saved in the same order in which they sort.
    const std::vector<std::string> greetings{"おはよう", "こんばんは"};

    // A main category: only into another database's root.
    ASSERT_NE(Select(mail_, {"私の分類"}), nullptr);
    view_->OnCommand(CMainView::kCommandCopy);
    EXPECT_EQ(view_->RecordedKind(), TreeItemKind::kMainCategory);
    // Recording a main category takes in the examples of its subcategories: two from the first and
    // none from the empty one.
    EXPECT_EQ(view_->RecordedExamples().size(), 2u);
    const struct {
        const char* name;
        int database;
        // The braced lists in the array live as long as the array because they initialize its
        // members directly. A Path assigned from a braced list later on would refer to elements
        // that are already gone.
        Path path;
        bool paste;
    } mainCases[] = {
        {"the root of its own database", mail_, {}, false},
        {"a main category", mail_, {"別の分類"}, false},
        {"the root of another database", scene_, {}, true},
    };
    for (const auto& c : mainCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Select(c.database, c.path), nullptr);
        EXPECT_EQ(Enabled(CMainView::kCommandPaste), c.paste);
        EXPECT_EQ(Enabled(CMainView::kCommandPasteCategory), c.paste);
        EXPECT_FALSE(Enabled(CMainView::kCommandPasteExample));
    }
    // Acts on the selection the loop left behind, the other database's root. The case that allows
    // pasting therefore has to stay last in the array, and the same holds for the subcategory
    // cases below.
    view_->OnCommand(CMainView::kCommandPaste);
    QTreeWidgetItem* pasted = Select(scene_, {"私の分類"});
    ASSERT_NE(pasted, nullptr);
    pasted->setExpanded(true);
    // The empty subcategory has to arrive too, although it has no example that would bring it
    // along.
    EXPECT_EQ(Children(pasted), (std::vector<std::string>{"挨拶", "空き"}));
    pasted->child(0)->setExpanded(true);
    EXPECT_EQ(Children(pasted->child(0)), greetings);
    EXPECT_EQ(StoredTitles(scene_, "私の分類", "挨拶"), greetings);
    ExampleText text;
    // Reads the copy by its own key from the engine, which shows that both texts and the memo were
    // copied and not just the titles seen in the tree.
    ASSERT_TRUE(document_->ReadExample(CCategoryTreeCtrl::Record(pasted->child(0)->child(0))->keyText, text));
    EXPECT_EQ(text.textJ, "おはようございます。");
    EXPECT_EQ(text.textE, "Good morning.");
    EXPECT_EQ(text.memo, "朝の挨拶");
    // The record stays for a further paste.
    EXPECT_EQ(view_->RecordedKind(), TreeItemKind::kMainCategory);

    // A subcategory: only into another main category.
    ASSERT_NE(Select(mail_, {"私の分類", "挨拶"}), nullptr);
    // The new record replaces the main category recorded earlier; from here on paste is judged by
    // the rules for a subcategory.
    view_->OnCommand(CMainView::kCommandRecordCategory);
    EXPECT_EQ(view_->RecordedKind(), TreeItemKind::kSubCategory);
    const struct {
        const char* name;
        Path path;
        bool paste;
    } subCases[] = {
        {"its own main category", {"私の分類"}, false},
        {"the root", {}, false},
        {"a subcategory", {"私の分類", "空き"}, false},
        {"another main category", {"別の分類"}, true},
    };
    for (const auto& c : subCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Select(mail_, c.path), nullptr);
        EXPECT_EQ(Enabled(CMainView::kCommandPaste), c.paste);
    }
    view_->OnCommand(CMainView::kCommandPaste);
    QTreeWidgetItem* copied = Select(mail_, {"別の分類", "挨拶"});
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Children(copied), greetings);
    EXPECT_EQ(StoredTitles(mail_, "別の分類", "挨拶"), greetings);

    // An example: only into another subcategory.
    ASSERT_NE(Select(mail_, {"私の分類", "挨拶", "こんばんは"}), nullptr);
    EXPECT_FALSE(Enabled(CMainView::kCommandRecordCategory));
    view_->OnCommand(CMainView::kCommandRecordExample);
    EXPECT_EQ(view_->RecordedKind(), TreeItemKind::kExample);
    ASSERT_NE(Select(mail_, {"私の分類", "挨拶"}), nullptr);
    EXPECT_FALSE(Enabled(CMainView::kCommandPaste));
    ASSERT_NE(Select(mail_, {"私の分類", "空き"}), nullptr);
    EXPECT_TRUE(Enabled(CMainView::kCommandPaste));
    EXPECT_TRUE(Enabled(CMainView::kCommandPasteExample));
    EXPECT_FALSE(Enabled(CMainView::kCommandPasteCategory));
    // The general paste and the one for examples are both enabled here and the one for categories
    // is not, since the kind of the recorded item decides between the two special commands.
    view_->OnCommand(CMainView::kCommandPasteExample);
    EXPECT_EQ(Children(Select(mail_, {"私の分類", "空き"})), std::vector<std::string>{"こんばんは"});
    EXPECT_EQ(StoredTitles(mail_, "私の分類", "空き"), std::vector<std::string>{"こんばんは"});
}

TEST_F(TreeEditingTest, CutAndDeleteNeedUserDataAndAskFirst) {
    // A system example copies but neither cuts nor deletes.
    QTreeWidgetItem* system = Select(mail_, {});
    // Walks down the first child at each level, expanding as it goes because the children are
    // fetched on demand. It ends at the first example, or with null if it meets an empty category,
    // which the assertion below reports.
    while (system && CCategoryTreeCtrl::Record(system)->kind != TreeItemKind::kExample) {
        system->setExpanded(true);
        system = system->childCount() ? system->child(0) : nullptr;
    }
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(CCategoryTreeCtrl::Record(system)->dataType, 0);
    view_->Tree(mail_)->setCurrentItem(system);
    EXPECT_TRUE(Enabled(CMainView::kCommandCopy));
    EXPECT_FALSE(Enabled(CMainView::kCommandCut));
    EXPECT_FALSE(Enabled(CMainView::kCommandClear));
    EXPECT_FALSE(Enabled(CMainView::kCommandDeleteItem));
    ASSERT_NE(Select(mail_, {}), nullptr);
    EXPECT_FALSE(Enabled(CMainView::kCommandCopy));

    using Path = std::initializer_list<const char*>;
    // The cases build on each other and cannot be reordered. Deleting おはよう leaves こんばんは as the
    // last example, whose deletion moves the selection up to 挨拶; that category is then deleted in
    // favour of 空き. 別の分類 has no next sibling, so 私の分類 before it is selected.
    const struct {
        const char* name;
        Path path;
        UINT question;
        const char* caretAfter;  // the next sibling, else the one before, else the parent
    } cases[] = {
        {"an example", {"私の分類", "挨拶", "おはよう"}, 10002, "こんばんは"},
        {"the last example", {"私の分類", "挨拶", "こんばんは"}, 10002, "挨拶"},
        {"a subcategory", {"私の分類", "挨拶"}, 10001, "空き"},
        {"a main category", {"別の分類"}, 10000, "私の分類"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* item = Select(mail_, c.path);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(Enabled(CMainView::kCommandClear));
        // The reporter keeps its messages for the whole test, so the check is for one more than
        // before and not for a fixed number.
        const std::size_t asked = reporter_.messages.size();
        reporter_.answer = applet::IDNO;
        view_->OnCommand(CMainView::kCommandClear);
        ASSERT_EQ(reporter_.messages.size(), asked + 1);
        EXPECT_EQ(reporter_.messages.back().text, BrowserString(c.question).toStdString());
        EXPECT_EQ(reporter_.messages.back().caption, "例文ブラウザ");
        // After a refusal the very same item has to be found, which shows that it was neither
        // deleted nor replaced by a rebuilt tree.
        EXPECT_EQ(Select(mail_, c.path), item);
        reporter_.answer = applet::IDYES;
        view_->OnCommand(CMainView::kCommandClear);
        QTreeWidgetItem* caret = view_->Tree(mail_)->currentItem();
        ASSERT_NE(caret, nullptr);
        EXPECT_EQ(caret->text(0).toStdString(), c.caretAfter);
        // The document has to follow the item selected after the deletion; otherwise it would
        // still refer to the record that was deleted.
        EXPECT_EQ(document_->Selection().record, CCategoryTreeCtrl::Record(caret));
        EXPECT_EQ(Select(mail_, c.path), nullptr);
    }
    EXPECT_TRUE(StoredTitles(mail_, "私の分類", "挨拶").empty());

    // Cut records, and the question decides only the delete.
    view_->CreateCategory("メール", "私の分類", "挨拶");
    ASSERT_FALSE(view_->SaveData(false, "", "メール", "私の分類", "挨拶", "さようなら", "Goodbye", "さようなら。",
                                 "Goodbye.", "")
                     .empty());
    ASSERT_NE(Select(mail_, {"私の分類", "挨拶", "さようなら"}), nullptr);
    EXPECT_TRUE(Enabled(CMainView::kCommandCut));
    reporter_.answer = applet::IDNO;
    view_->OnCommand(CMainView::kCommandCut);
    // Recording happens whatever the answer is: the example is on record although it was not
    // deleted and is still in the tree.
    EXPECT_EQ(view_->RecordedKind(), TreeItemKind::kExample);
    EXPECT_NE(Select(mail_, {"私の分類", "挨拶", "さようなら"}), nullptr);
    reporter_.answer = applet::IDYES;
    view_->OnCommand(CMainView::kCommandCut);
    EXPECT_EQ(Select(mail_, {"私の分類", "挨拶", "さようなら"}), nullptr);
    ASSERT_NE(Select(mail_, {"私の分類", "空き"}), nullptr);
    // The source is deleted by now, so the paste has to work from what was recorded and cannot go
    // back to the original.
    view_->OnCommand(CMainView::kCommandPaste);
    EXPECT_EQ(StoredTitles(mail_, "私の分類", "空き"), std::vector<std::string>{"さようなら"});
}


TEST_F(TreeEditingTest, ARightClickSelectsTheItemAndAsksForTheMenuThere) {
    std::vector<QPoint> asked;
    view_->SetContextMenuHandler([&](const QPoint& point) { asked.push_back(point); });
    QTreeWidgetItem* item = Select(mail_, {"私の分類", "挨拶"});
    ASSERT_NE(item, nullptr);
    CCategoryTreeCtrl* tree = view_->Tree(mail_);
    // Moves the selection away from the item first; otherwise the check after the click would hold
    // even if the click selected nothing.
    tree->setCurrentItem(tree->Root());
    const QPoint at = tree->visualItemRect(item).center();
    // The event goes to the viewport, so the position is in viewport coordinates, as
    // visualItemRect gives it. The menu handler is expected to receive the global position
    // instead.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &click);
    EXPECT_EQ(tree->currentItem(), item);
    EXPECT_EQ(document_->Selection().record, CCategoryTreeCtrl::Record(item));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], tree->viewport()->mapToGlobal(at));
    // Below the last item nothing is asked.
    const QPoint empty(4, tree->viewport()->height() - 2);
    // Confirms that the chosen point really is empty. If the samples grew until the tree filled
    // its viewport, the test would stop here instead of clicking an item by mistake.
    ASSERT_EQ(tree->itemAt(empty), nullptr);
    QContextMenuEvent miss(QContextMenuEvent::Mouse, empty, tree->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(tree->viewport(), &miss);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(TreeEditingTest, DragsCopyAndMoveThroughTheEngineAndCarryTheTexts) {
    std::unique_ptr<QMimeData> dragged;
    // The runner takes over the mime data and returns at once, which leaves the drop to the test.
    // The unique_ptr owns the data, and a later drag frees that of the one before.
    view_->SetDragRunner([&](QMimeData* data) { dragged.reset(data); });
    CCategoryTreeCtrl& tree = *view_->Tree(mail_);

    // An example copied with Ctrl; the drag carries its English text as the
    // plain text and both labelled texts in code page 932 with their NUL.
    QTreeWidgetItem* morning = Select(mail_, {"私の分類", "挨拶", "おはよう"});
    ASSERT_NE(morning, nullptr);
    testing::PressAndDrag(tree, morning);
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->text().toStdString(), "Good morning.");
    const QByteArray labelled = dragged->data(QString::fromStdString(ClipboardMimeType(kTWClipboardFormat)));
    // Compared as raw bytes, since code page, line break and closing NUL are all part of the
    // format. The NUL is appended separately because it has to count in the array's length.
    const QByteArray expected = QByteArray::fromStdString(
        ToNarrow(u"和文：おはようございます。\r\n英文：Good morning.", CP_SJIS)) + '\0';
    EXPECT_EQ(labelled, expected);
    // The drag also leaves the English text on the clipboard, as a copy would.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Good morning.");
    // The last argument stands for the Ctrl key. With it the drop answers with a copy and the
    // source stays; the subcategory below is dropped without it and moves.
    EXPECT_EQ(testing::DropOn(tree, dragged.get(), Select(mail_, {"私の分類", "空き"}), true), Qt::CopyAction);
    EXPECT_EQ(StoredTitles(mail_, "私の分類", "空き"), std::vector<std::string>{"おはよう"});
    EXPECT_EQ(StoredTitles(mail_, "私の分類", "挨拶"), (std::vector<std::string>{"おはよう", "こんばんは"}));

    // A user subcategory moved onto another main category: copied with its
    // examples and memos, then gone from its old place.
    testing::PressAndDrag(tree, Select(mail_, {"私の分類", "挨拶"}));
    ASSERT_NE(dragged, nullptr);
    // A category has no single text to offer, so its drag carries no plain text that another
    // program could take.
    EXPECT_FALSE(dragged->hasText());
    EXPECT_EQ(testing::DropOn(tree, dragged.get(), Select(mail_, {"別の分類"}), false), Qt::MoveAction);
    testing::DragLeave(tree);
    EXPECT_EQ(StoredTitles(mail_, "別の分類", "挨拶"), (std::vector<std::string>{"おはよう", "こんばんは"}));
    EXPECT_TRUE(StoredTitles(mail_, "私の分類", "挨拶").empty());
    EXPECT_EQ(Select(mail_, {"私の分類", "挨拶"}), nullptr);
    QTreeWidgetItem* moved = Select(mail_, {"別の分類", "挨拶", "おはよう"});
    ASSERT_NE(moved, nullptr);
    ExampleText text;
    // The moved example is looked up by the key it has in its new place, so the memo read here
    // shows that the move carried it along.
    ASSERT_TRUE(document_->ReadExample(CCategoryTreeCtrl::Record(moved)->keyText, text));
    EXPECT_EQ(text.memo, "朝の挨拶");
}

}  // namespace
}  // namespace mv::examples
