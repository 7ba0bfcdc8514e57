// The main view over the document and the real example engine (served in
// its own process) on the sample examples, offscreen, with screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <QApplication>
#include <QComboBox>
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
#include "examples/browser/view/main_view.h"
#include "examples/browser/view/tests/view_test_support.h"
#include "examples/browser/view/search_config.h"
#include "platform/com/apartment.h"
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

class MainViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQApplication();
        ASSERT_TRUE(testing::UseSampleExamples(root_.path()));
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        com::SetLocalServersRunApart(true);
        document_.emplace();
        document_->Initialize(0);
        // Every test starts on the first database's category tab, whatever
        // the one before left in the registry.
        document_->SetSelectedTab(0);
        document_->SetSelectedTitle(0);
        WriteSearchConditions({});
        view_.emplace(*document_);
        view_->resize(360, 480);
        view_->InitView(360, 480);
        view_->LoadData();
        view_->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        view_.reset();
        document_->Close();
        document_.reset();
        CoUninitialize();
    }

    bool PumpUntilSearchDone(std::chrono::milliseconds limit = 20s) {
        return testing::PumpUntilSearchDone(*document_, limit);
    }
    int IndexOf(const std::string& name) const {
        for (std::size_t i = 0; i < view_->Databases().size(); ++i)
            if (view_->Databases()[i]->keyText == name) return static_cast<int>(i);
        return -1;
    }
    void Screenshot(const std::string& name) {
        QApplication::processEvents();
        view_->grab().save(QString::fromStdString((ScreenshotFolder() / (name + ".png")).string()));
    }

    applet::testing::RecordingReporter reporter_;
    mv::testing::TempDir root_;
    std::optional<CPiloExampleBrowserDoc> document_;
    std::optional<CMainView> view_;
};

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
    EXPECT_EQ(view_->Tree(1)->Root(), nullptr);
    EXPECT_TRUE(first->isVisible());

    const int scene = IndexOf("場面別");
    ASSERT_GE(scene, 0);
    view_->SelectDatabase(scene);
    CCategoryTreeCtrl* tree = view_->Tree(scene);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(view_->DatabaseSelector()->currentText().toStdString(), "場面別");
    EXPECT_EQ(document_->CurrentDatabase(), view_->Databases()[static_cast<std::size_t>(scene)]);
    QTreeWidgetItem* mainItem = tree->Root()->child(0);
    ASSERT_NE(mainItem, nullptr);
    EXPECT_TRUE(HasPlaceholder(mainItem));
    mainItem->setExpanded(true);
    const int children = mainItem->childCount();
    EXPECT_GT(children, 0);
    EXPECT_FALSE(HasPlaceholder(mainItem));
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
    EXPECT_EQ(document_->Selection().example, example);
    EXPECT_EQ(document_->Selection().subCategory, CCategoryTreeCtrl::Record(subItem));
    EXPECT_EQ(document_->Selection().tab, CCategoryTreeCtrl::Record(tree->Root()));
    EXPECT_TRUE(view_->IsCommandEnabled(CMainView::kCommandChangeExample));
    EXPECT_TRUE(view_->IsCommandEnabled(CMainView::kCommandAddBookmark));
    tree->setCurrentItem(subItem);
    EXPECT_EQ(document_->Selection().example, nullptr);
    EXPECT_EQ(document_->Selection().record, CCategoryTreeCtrl::Record(subItem));
    EXPECT_FALSE(view_->IsCommandEnabled(CMainView::kCommandChangeExample));
    EXPECT_FALSE(view_->IsCommandEnabled(CMainView::kCommandAddBookmark));
    Screenshot("example_browser_category_tab");
}

TEST_F(MainViewTest, SwitchTypeDatabasesListEnglishTitlesAndEmptyOnesOnlyTheirRoot) {
    bool sawSwitch = false;
    for (std::size_t i = 0; i < view_->Databases().size(); ++i) {
        view_->SelectDatabase(static_cast<int>(i));
        CCategoryTreeCtrl* tree = view_->Tree(static_cast<int>(i));
        ASSERT_NE(tree->Root(), nullptr);
        view_->ExpandAll();
        EXPECT_EQ(document_->Selection().tab, CCategoryTreeCtrl::Record(tree->Root()));
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            EXPECT_NE((*it)->text(0), QLatin1String(kPlaceholderText));
            const ExampleTreeItem* record = CCategoryTreeCtrl::Record(*it);
            ASSERT_NE(record, nullptr);
            if (record->kind != TreeItemKind::kExample) continue;
            const bool english = view_->Databases()[i]->databaseType != 0;
            sawSwitch = sawSwitch || english;
            EXPECT_EQ((*it)->text(0).toStdString(), english ? record->titleE : record->titleJ);
        }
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
    ASSERT_GT(last, 0);
    ASSERT_EQ(view_->Tree(last)->Root(), nullptr);
    const std::string name = view_->Databases()[static_cast<std::size_t>(last)]->keyText;
    CEWExmEngineHelper& engine = document_->EngineClient();
    std::vector<std::string> names;
    std::vector<LONG> types;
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
    const int scrollBar = view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    struct Case {
        int width, height;
    };
    for (const Case size : {Case{300, 400}, Case{360, 480}, Case{640, 300}, Case{900, 700}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        view_->resize(size.width, size.height);
        QApplication::processEvents();
        const ViewRect tab = CMainView::RectOf(view_->TabControl());
        EXPECT_EQ(tab.left, 2);
        EXPECT_EQ(tab.top, 2);
        EXPECT_EQ(tab.right, size.width - 2);
        const ViewRect d = view_->DisplayArea();
        EXPECT_EQ(d.bottom, size.height - 4);
        EXPECT_EQ(CMainView::RectOf(view_->DisplayBox()), d);
        EXPECT_FALSE(view_->DisplayBox()->isVisible());
        const ViewRect label = CMainView::RectOf(view_->Label());
        EXPECT_EQ(label.left, d.left + 2);
        EXPECT_EQ(label.top, d.top + 4);
        const int x = label.right + 4;
        const int width = d.right - x - d.left - scrollBar - 84;
        for (const QWidget* field : {static_cast<QWidget*>(view_->DatabaseSelector()),
                                     static_cast<QWidget*>(view_->SearchField())}) {
            const ViewRect r = CMainView::RectOf(field);
            EXPECT_EQ(r.left, x);
            EXPECT_EQ(r.top, d.top + 2);
            EXPECT_EQ(r.right - r.left, width);
        }
        const ViewRect first = CMainView::RectOf(view_->FirstButton());
        EXPECT_EQ(first, (ViewRect{x + width + 4, d.top + 2, x + width + 40, first.bottom}));
        const ViewRect second = CMainView::RectOf(view_->SecondButton());
        EXPECT_EQ(second, (ViewRect{first.right + 4, d.top + 2, first.right + 40, second.bottom}));
        const int top = d.top + (label.bottom - label.top) + 12;
        const ViewRect list{d.left + 2, top, d.left + 2 + d.right - 8, d.bottom - 2};
        EXPECT_EQ(CMainView::RectOf(view_->ResultList()), list);
        for (int i = 0; i < CMainView::kTreeCount; ++i) EXPECT_EQ(CMainView::RectOf(view_->Tree(i)), list);
    }
}

TEST_F(MainViewTest, TabsSwitchTheirControlsAndTooltips) {
    EXPECT_EQ(view_->FirstButton()->toolTip().toStdString(), "すべてのツリーを開きます");
    EXPECT_EQ(view_->SecondButton()->toolTip().toStdString(), "すべてのツリーを閉じます");
    EXPECT_EQ(view_->Label()->text().toStdString(), "データベース");
    view_->TabControl()->setCurrentIndex(1);
    EXPECT_EQ(document_->SelectedTab(), 1);
    EXPECT_EQ(view_->FirstButton()->toolTip().toStdString(), "検索を開始します");
    EXPECT_EQ(view_->SecondButton()->toolTip().toStdString(), "検索条件を設定します");
    EXPECT_EQ(view_->Label()->text().toStdString(), "検索文字列");
    EXPECT_FALSE(view_->FirstButton()->isEnabled());
    EXPECT_FALSE(view_->DatabaseSelector()->isVisible());
    for (int i = 0; i < CMainView::kTreeCount; ++i) EXPECT_FALSE(view_->Tree(i)->isVisible());
    EXPECT_EQ(document_->Selection().record, nullptr);
    view_->SearchField()->setEditText("meet");
    EXPECT_TRUE(view_->FirstButton()->isEnabled());
    Screenshot("example_browser_search_tab_typed");
    view_->TabControl()->setCurrentIndex(0);
    EXPECT_TRUE(view_->Tree(document_->SelectedTitle())->isVisible());
    EXPECT_NE(document_->Selection().record, nullptr);
}

TEST_F(MainViewTest, AutoSearchSearchesTheFirst32CharactersAndSelectsTheFirstHit) {
    const std::string text = "打ち合わせ" + std::string(35, 'x');
    view_->AutoSearch(text);
    EXPECT_EQ(document_->SelectedTab(), 1);
    EXPECT_EQ(view_->TabControl()->currentIndex(), 1);
    EXPECT_EQ(view_->SearchField()->currentText(), QString::fromStdString(text).left(32));
    ASSERT_TRUE(PumpUntilSearchDone());
    EXPECT_EQ(view_->ResultList()->count(), 0);

    view_->AutoSearch("打ち合わせ");
    ASSERT_TRUE(PumpUntilSearchDone());
    ASSERT_EQ(view_->ResultList()->count(), 3);
    EXPECT_EQ(view_->ResultList()->currentRow(), 0);
    EXPECT_EQ(view_->ResultList()->item(0)->text().toStdString(), "打ち合わせの依頼");
    Screenshot("example_browser_search_tab");

    // With the result list focused no edit command applies to the field.
    view_->SearchField()->lineEdit()->selectAll();
    view_->activateWindow();
    view_->ResultList()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(view_->ResultList()->hasFocus());
    for (UINT command : {CMainView::kCommandCut, CMainView::kCommandCopy, CMainView::kCommandPaste,
                         CMainView::kCommandClear, CMainView::kCommandSelectAll, CMainView::kCommandUndo})
        EXPECT_FALSE(view_->IsCommandEnabled(command)) << command;
    view_->SearchField()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(view_->IsCommandEnabled(CMainView::kCommandSelectAll));
    EXPECT_TRUE(view_->IsCommandEnabled(CMainView::kCommandCopy));

    // A search without hits selects nothing.
    const std::string nothing = "zzzqqq";
    view_->StartPhraseSearch(&nothing);
    ASSERT_TRUE(PumpUntilSearchDone());
    EXPECT_EQ(view_->ResultList()->count(), 0);
    EXPECT_EQ(view_->ResultList()->currentItem(), nullptr);
}

TEST_F(MainViewTest, TheStoredConditionsChooseTheDatabasesAndHitsShowTheirExample) {
    struct Case {
        const char* what;
        DWORD target;
        const char* text;
        std::vector<std::string> databases;  // of the hits, in order
        const char* firstTitle;
    };
    ASSERT_EQ(view_->Databases()[1]->keyText, "場面別");
    const Case cases[] = {
        {"all databases", 0, "打ち合わせ", {"場面別", "メール", "表現別"}, "打ち合わせの依頼"},
        {"not in the second database", 2, "注文", {}, nullptr},
        {"in the second database, listed at every location", 2, "打ち合わせ", {"場面別", "メール", "表現別"},
         "打ち合わせの依頼"},
        {"not in the second database, searched everywhere", 0, "注文", {"ひな形", "メール", "表現別"}, "注文へのお礼"},
        {"a target past the list searches all", 99, "打ち合わせ", {"場面別", "メール", "表現別"}, "打ち合わせの依頼"},
        {"a switch-type database by English title", 0, "締め切り", {"重要語"}, "Deadline"},
        {"no hits", 0, "zzzqqq", {}, nullptr},
    };
    view_->ShowSearchTab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchConditions conditions;
        conditions.target = c.target;
        WriteSearchConditions(conditions);
        const std::string text = c.text;
        view_->StartPhraseSearch(&text);
        ASSERT_TRUE(PumpUntilSearchDone());
        std::vector<std::string> databases;
        for (const auto& hit : document_->SearchHits()) databases.push_back(hit->database);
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
        const ExampleTreeItem* example = document_->Selection().example;
        ASSERT_NE(example, nullptr);
        EXPECT_EQ(example->keyText, first.id);
        EXPECT_EQ(document_->Selection().tab->keyText, first.database);
        EXPECT_EQ(document_->SelectedTab(), 1);
    }
}

TEST_F(MainViewTest, ProgressNotificationsComeEveryTwentiethRecord) {
    view_->ShowSearchTab();
    view_->SearchField()->setEditText("x");
    EXPECT_EQ(view_->OnPreSearch(100), 5);
    EXPECT_EQ(view_->OnPreSearch(10), 0);
    CSearchProgressDlg* progress = view_->ProgressDialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(view_->FirstButton()->isEnabled());
    for (int i = 0; i < 8; ++i) view_->OnNotifyCount(i);
    EXPECT_EQ(progress->Bar()->value(), 40);
    QApplication::processEvents();
    progress->grab().save(QString::fromStdString((ScreenshotFolder() / "example_browser_search_progress.png").string()));
    for (int i = 0; i < 30; ++i) view_->OnNotifyCount(i);
    EXPECT_EQ(progress->Bar()->value(), 100);
    view_->OnSearchDone(0);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(view_->FirstButton()->isEnabled());
}

TEST_F(MainViewTest, TheConditionDialogWritesEveryChangeAndKeepsATargetPastTheList) {
    SearchConditions stored;
    stored.target = 99;
    stored.memo = 0;
    WriteSearchConditions(stored);
    view_->ShowSearchTab();
    view_->ShowSearchConditions();
    CSearchConditionDlg* dialog = view_->ConditionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(dialog->Targets()->count(), static_cast<int>(view_->Databases().size()) + 1);
    EXPECT_EQ(dialog->Targets()->currentText().toStdString(), "すべてのデータベース");
    EXPECT_EQ(dialog->Targets()->itemText(2).toStdString(), view_->Databases()[1]->keyText);
    EXPECT_FALSE(dialog->Box(CSearchConditionDlg::kIdMemo)->isChecked());
    EXPECT_TRUE(dialog->Box(CSearchConditionDlg::kIdTitle)->isChecked());
    EXPECT_EQ(ReadSearchConditions(), stored);
    QApplication::processEvents();
    dialog->grab().save(QString::fromStdString((ScreenshotFolder() / "example_browser_search_conditions.png").string()));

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
    const std::string id = view_->SaveData(false, "", "メール", "依頼", "打ち合わせ", "新しい依頼", "A new request",
                                           "本文", "Text", "");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(document_->SelectedTitle(), mail);
    EXPECT_EQ(view_->DatabaseSelector()->currentIndex(), mail);
    QTreeWidgetItem* current = view_->Tree(mail)->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0).toStdString(), "新しい依頼");
    EXPECT_EQ(current->parent()->text(0).toStdString(), "打ち合わせ");
    int copies = 0;
    for (int i = 0; i < current->parent()->childCount(); ++i)
        copies += current->parent()->child(i)->text(0) == current->text(0);
    EXPECT_EQ(copies, 1);
    EXPECT_FALSE(HasPlaceholder(current->parent()));
}

}  // namespace
}  // namespace mv::examples
