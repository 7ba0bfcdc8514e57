// The main view over the document and a table engine: more databases than
// trees, and jumps to bookmarks whose example is found or gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/document/tests/browser_doubles.h"
#include "examples/browser/browser_settings.h"
#include "examples/browser/browser_process.h"
#include "examples/browser/view/example_clipboard.h"
#include "examples/browser/view/main_view.h"
#include "examples/browser/view/tests/view_test_support.h"
#include "examples/browser/view/search_config.h"
#include "platform/win32/registry.h"
#include "platform/com/apartment.h"

namespace mv::examples {
namespace {

using testing::ScreenshotFolder;
using testing::TableEngine;

// Fixture for the tests below. It starts COM, fills a table engine with two examples and gives
// that engine to a document, but builds no view: Load does that. A test can therefore change the
// engine's tables first, or open a list window without a main view.
class MainViewTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::EnsureQApplication();
        // Only S_OK passes. CoInitialize answers S_FALSE on a thread already initialised, so a
        // test that left out its CoUninitialize would show up here in the next one.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        engine_ = MakeComObject<TableEngine>();
        // Example A is listed in two databases, T0 and T1, and B in T0 alone. The jump test needs
        // both: the same example is found as "甲" in T0 and as "Alpha" in T1.
        engine_->examples["A"] = {"甲", "Alpha", "", 0, {{"T0", "M", "S"}, {"T1", "M", "S"}}};
        engine_->examples["B"] = {"乙", "Beta", "", 1, {{"T0", "M", "S"}}};
        document_.emplace();
        // The document uses the same engine object that engine_ points to, so a test can still
        // alter the tables and read the recorded calls after the hand-over.
        document_->EngineClient().SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
    }
    // The order matters: the view was built on a reference to the document, and the document uses
    // the engine. All three must go before CoUninitialize, so they are reset here and not left to
    // the fixture's destructor, which runs later.
    void TearDown() override {
        view_.reset();
        document_.reset();
        engine_.Reset();
        CoUninitialize();
    }
    // Builds the view over whatever the engine's tables hold at that moment, so changes to tabs or
    // examples belong before this call. The document is initialised and its tab and title chosen
    // before the view exists, and the view is laid out before it loads its data.
    void Load() {
        document_->Initialize(0);
        document_->SetSelectedTab(0);
        document_->SetSelectedTitle(0);
        view_.emplace(*document_);
        view_->InitView(300, 400);
        view_->LoadData();
    }

    // Collects the messages that would be shown to the user and replies to questions with its
    // `answer`. Messages pile up during a test unless the test clears them.
    applet::testing::RecordingReporter reporter_;
    ComPtr<TableEngine> engine_;
    // Optional, like the view, so that SetUp and Load decide when it is built and TearDown when it
    // is destroyed.
    std::optional<CPiloExampleBrowserDoc> document_;
    std::optional<CMainView> view_;
};

// The engine offers one database more than the view lists. T0 to T7 must each get a tree with its
// own root, while T8 must neither appear in the selector nor cause a message.
TEST_F(MainViewTableTest, NineDatabasesListEightAndEveryTreeFills) {
    engine_->tabs.clear();
    for (int i = 0; i < 9; ++i) engine_->tabs.emplace_back("T" + std::to_string(i), 0);
    Load();
    ASSERT_EQ(view_->Databases().size(), 8u);
    EXPECT_EQ(view_->DatabaseSelector()->count(), 8);
    for (int i = 0; i < 8; ++i) {
        view_->SelectDatabase(i);
        // An ASSERT, since the next line dereferences the root.
        ASSERT_NE(view_->Tree(i)->Root(), nullptr);
        EXPECT_EQ(view_->Tree(i)->Root()->text(0).toStdString(), "T" + std::to_string(i));
        EXPECT_EQ(document_->SelectedTitle(), i);
    }
    // Both commands run with the ninth database still in the engine. The message check after them
    // covers the whole test, as nothing has cleared the reporter.
    view_->ExpandAll();
    view_->CollapseAll();
    EXPECT_TRUE(reporter_.messages.empty());
}

// One view runs through all cases, so each jump starts from the selection the last one left. A
// null `question` means that the jump must succeed silently; otherwise exactly one question must
// appear, and the answer decides between keeping and deleting the entry.
TEST_F(MainViewTableTest, JumpsSelectTheExampleOrAskWhetherToDropTheEntry) {
    Load();
    struct Case {
        const char* what;
        CBookmarkObject entry;
        bool memo;
        int answer;
        ListJump result;
        const char* question;
    };
    const char* bookmarkGone = "しおりを登録した例文が見つかりませんでした。\nこのしおりを削除しますか？";
    const char* memoGone = "メモを登録した例文が見つかりませんでした。\nこのメモを削除しますか？";
    // An entry is database, main category, subcategory, id and title. The id alone is not enough:
    // A exists in T0/M/S, yet with the title "丙" it counts as gone. The `memo` flag changes only
    // the wording expected. In the two found cases `answer` is set but must not be used.
    const Case cases[] = {
        {"found by its title", {"T0", "M", "S", "B", "乙"}, false, applet::IDYES, ListJump::kFound, nullptr},
        {"in a switch-type database", {"T1", "M", "S", "A", "Alpha"}, false, applet::IDYES, ListJump::kFound,
         nullptr},
        {"title changed, kept", {"T0", "M", "S", "A", "丙"}, false, applet::IDNO, ListJump::kKeep, bookmarkGone},
        {"title changed, dropped", {"T0", "M", "S", "A", "丙"}, false, applet::IDYES, ListJump::kDelete,
         bookmarkGone},
        {"subcategory gone", {"T0", "M", "X", "A", "甲"}, true, applet::IDYES, ListJump::kDelete, memoGone},
        {"database gone", {"Z9", "M", "S", "A", "甲"}, false, applet::IDNO, ListJump::kKeep, bookmarkGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, because the checks below expect exactly one message and look at
        // index 0.
        reporter_.messages.clear();
        reporter_.answer = c.answer;
        EXPECT_EQ(view_->JumpToListEntry(c.entry, c.memo), c.result);
        // The tab index stays 0 even for the jump into T1; the change of database shows in
        // Selection().tab, which is checked further down.
        EXPECT_EQ(document_->SelectedTab(), 0);
        if (!c.question) {
            // The streamed messages[0] is evaluated only when the expectation fails, and then the
            // list is not empty.
            EXPECT_TRUE(reporter_.messages.empty()) << reporter_.messages[0].text;
            const ExampleTreeItem* selected = document_->Selection().example;
            ASSERT_NE(selected, nullptr);
            EXPECT_EQ(selected->keyText, c.entry.ID());
            EXPECT_EQ(document_->Selection().tab->keyText, c.entry.Tab());
            continue;
        }
        ASSERT_EQ(reporter_.messages.size(), 1u);
        EXPECT_EQ(reporter_.messages[0].text, c.question);
        EXPECT_EQ(reporter_.messages[0].caption, "例文ブラウザ");
        EXPECT_EQ(reporter_.messages[0].style, applet::MB_YESNO | applet::MB_ICONQUESTION);
    }
}

// Reads the first column of the rows in display order, so comparing the result checks the order as
// well as the content.
std::vector<std::string> Titles(const CExampleListDlg& window) {
    std::vector<std::string> titles;
    for (int i = 0; i < window.List()->topLevelItemCount(); ++i)
        titles.push_back(window.List()->topLevelItem(i)->text(0).toStdString());
    return titles;
}

// The last two entries share the id S0003 and the title but sit in different databases and
// categories. The filter must list both, and deleting a memo must take both. "メール" occurs only as
// a database name, which lets the filter test prove that databases are not searched.
std::vector<CBookmarkObject> SampleEntries() {
    return {{"場面別", "来客", "受付", "S0001", "来客への挨拶"},
            {"メール", "依頼", "打ち合わせ", "S0002", "打ち合わせの依頼"},
            {"表現別", "感謝", "取引", "S0003", "注文へのお礼"},
            {"メール", "お礼", "注文", "S0003", "注文へのお礼"}};
}

TEST_F(MainViewTableTest, TheListFilterLooksAtCategoriesAndTitlesOnly) {
    std::vector<CBookmarkObject> entries = SampleEntries();
    CExampleListDlg window(nullptr, entries, ExampleListKind::kBookmarks, "しおり一覧");
    window.show();
    EXPECT_EQ(window.minimumSize(), QSize(240, 240));
    EXPECT_EQ(Titles(window).size(), 4u);
    // Nothing has been clicked yet, so this shows that the window opens with its first entry
    // chosen.
    EXPECT_EQ(window.Line(CExampleListDlg::kIdDatabase)->text().toStdString(), "場面別");
    EXPECT_FALSE(window.Button(CExampleListDlg::kIdSearch)->isEnabled());
    struct Case {
        const char* filter;
        std::vector<std::string> titles;
    };
    // "受付" matches only through the first entry's subcategory. "注文" finds the third entry by its
    // title and the fourth by subcategory and title, and each is listed once. "メール" is a database
    // name and "S0002" an id, so both find nothing.
    const Case cases[] = {
        {"受付", {"来客への挨拶"}},
        {"依頼", {"打ち合わせの依頼"}},
        {"注文", {"注文へのお礼", "注文へのお礼"}},
        {"お礼", {"注文へのお礼", "注文へのお礼"}},
        {"メール", {}},
        {"S0002", {}},
    };
    // The filter is not reset between cases. Each search must therefore start from all entries,
    // not from the rows the previous one left; otherwise "依頼" would find nothing after "受付".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        window.Filter()->setText(QString::fromUtf8(c.filter));
        EXPECT_TRUE(window.Button(CExampleListDlg::kIdSearch)->isEnabled());
        window.Search();
        EXPECT_EQ(Titles(window), c.titles);
        EXPECT_TRUE(window.Button(CExampleListDlg::kIdAll)->isEnabled());
        // With no row to describe, the database line carries the notice and the main category line
        // is blank. With rows, one of them must be current.
        if (c.titles.empty()) {
            EXPECT_EQ(window.Line(CExampleListDlg::kIdDatabase)->text().toStdString(),
                      "検索文字列を含む例文はありません。");
            EXPECT_TRUE(window.Line(CExampleListDlg::kIdMainCategory)->text().isEmpty());
        } else {
            EXPECT_NE(window.List()->currentItem(), nullptr);
        }
    }
    // Enter in an empty filter field shows every entry again.
    window.Filter()->clear();
    // The window is activated and the field focused before the key is sent, since the case is
    // Enter pressed in the filter field and not in the list.
    window.activateWindow();
    window.Filter()->setFocus();
    QApplication::processEvents();
    window.PressEnter();
    EXPECT_EQ(Titles(window).size(), 4u);
    EXPECT_FALSE(window.IsFiltered());

    // Hidden and shown again, the window keeps its filter and selection.
    window.Filter()->setText(QStringLiteral("お礼"));
    window.Search();
    // "お礼" leaves the third and fourth entries, so row 1 is the fourth one. That is why the
    // database line must read "メール" after the window is shown again.
    window.List()->setCurrentItem(window.List()->topLevelItem(1));
    // Close only hides the window; the object lives until the end of the test, and with it the
    // filter text and the current row.
    window.Button(CExampleListDlg::kIdClose)->click();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_EQ(window.Filter()->text().toStdString(), "お礼");
    EXPECT_EQ(window.List()->currentItem(), window.List()->topLevelItem(1));
    EXPECT_EQ(window.Line(CExampleListDlg::kIdDatabase)->text().toStdString(), "メール");
    QApplication::processEvents();
    // The picture is written for people to look at. Nothing compares it, and a failed save does
    // not fail the test.
    window.grab().save(QString::fromStdString((ScreenshotFolder() / "example_browser_bookmark_list.png").string()));
}

// Covers two kinds of deletion: the last bookmark, after which the window has nothing to act on,
// and a memo that several entries share.
TEST_F(MainViewTableTest, DeletingEmptiesTheListOrTakesAMemosEntriesTogether) {
    std::vector<CBookmarkObject> bookmarks = SampleEntries();
    bookmarks.resize(1);
    // The window works on the caller's vector, so its deletions are checked directly in
    // `bookmarks` and, further down, in `memos`. The vector has to outlive the window.
    CExampleListDlg bookmarkWindow(nullptr, bookmarks, ExampleListKind::kBookmarks, "しおり一覧");
    bookmarkWindow.Button(CExampleListDlg::kIdDelete)->click();
    EXPECT_TRUE(bookmarks.empty());
    // With no entry left, deleting, searching, showing all and jumping have nothing to work on and
    // are disabled. Close must stay usable.
    for (int id : {CExampleListDlg::kIdDelete, CExampleListDlg::kIdSearch, CExampleListDlg::kIdAll,
                   CExampleListDlg::kIdJump})
        EXPECT_FALSE(bookmarkWindow.Button(id)->isEnabled()) << id;
    EXPECT_FALSE(bookmarkWindow.Filter()->isEnabled());
    EXPECT_TRUE(bookmarkWindow.Button(CExampleListDlg::kIdClose)->isEnabled());
    for (int id : {CExampleListDlg::kIdDatabase, CExampleListDlg::kIdMainCategory, CExampleListDlg::kIdSubCategory})
        EXPECT_TRUE(bookmarkWindow.Line(id)->text().isEmpty()) << id;

    std::vector<CBookmarkObject> memos = SampleEntries();
    CExampleListDlg memoWindow(nullptr, memos, ExampleListKind::kMemos, "メモ一覧");
    std::vector<std::string> deleted;
    // The callback reads the chosen entry, so it must run while that entry can still be read. It
    // records the id to show that it is called once per deletion, not once per row removed.
    memoWindow.SetOnDeleteMemo([&] { deleted.push_back(memoWindow.ChosenEntry().ID()); });
    // Row 2 is the first of the two S0003 entries. Deleting it must also take row 3, so four
    // entries become two.
    memoWindow.List()->setCurrentItem(memoWindow.List()->topLevelItem(2));
    memoWindow.show();
    QApplication::processEvents();
    memoWindow.grab().save(QString::fromStdString((ScreenshotFolder() / "example_browser_memo_list.png").string()));
    memoWindow.Button(CExampleListDlg::kIdDelete)->click();
    EXPECT_EQ(deleted, (std::vector<std::string>{"S0003"}));
    EXPECT_EQ(memos.size(), 2u);
    EXPECT_EQ(Titles(memoWindow), (std::vector<std::string>{"来客への挨拶", "打ち合わせの依頼"}));

    // A memo written anew joins the list; an emptied memo leaves it.
    memoWindow.RefreshMemos({{"表現別", "感謝", "取引", "S0009", "新しい"}}, "S0009", "S0009", "覚え");
    EXPECT_EQ(memos.size(), 3u);
    // Here the memo text is empty and no entries are passed, so the entry with id S0001 is dropped
    // and three become two. The entry added before stays at the end.
    memoWindow.RefreshMemos({}, "S0001", "S0001", "");
    EXPECT_EQ(Titles(memoWindow), (std::vector<std::string>{"打ち合わせの依頼", "新しい"}));
}

// Both bookmarks name example A, but only the first has its present title. The first jump must
// therefore succeed, while the second must ask, once for each attempt.
TEST_F(MainViewTableTest, AJumpFromTheBookmarkListToAGoneExampleMayDropTheEntry) {
    Load();
    document_->Bookmarks() = {{"T0", "M", "S", "A", "甲"}, {"T0", "M", "S", "A", "丙"}};
    view_->ShowBookmarkList();
    CExampleListDlg* window = view_->BookmarkList();
    ASSERT_NE(window, nullptr);
    // No row is picked before this click: the jump uses the entry chosen when the window opened.
    window->Button(CExampleListDlg::kIdJump)->click();
    QApplication::processEvents();
    ASSERT_NE(document_->Selection().example, nullptr);
    EXPECT_EQ(document_->Selection().example->keyText, "A");
    EXPECT_TRUE(reporter_.messages.empty());

    // The same stale entry is tried twice. Answering no must leave both bookmarks in place;
    // answering yes must remove it from the document and from the open window.
    window->List()->setCurrentItem(window->List()->topLevelItem(1));
    reporter_.answer = applet::IDNO;
    window->Button(CExampleListDlg::kIdJump)->click();
    QApplication::processEvents();
    EXPECT_EQ(document_->BookmarkCount(), 2u);
    reporter_.answer = applet::IDYES;
    window->Button(CExampleListDlg::kIdJump)->click();
    QApplication::processEvents();
    // Two messages for three jumps, since the reporter is not cleared in this test and the
    // successful jump asked nothing.
    ASSERT_EQ(reporter_.messages.size(), 2u);
    EXPECT_EQ(document_->BookmarkCount(), 1u);
    EXPECT_EQ(Titles(*window), (std::vector<std::string>{"甲"}));
}

// Writes a string value when `text` is given and a DWORD otherwise. The ASSERT ends only this
// helper, not the calling test, which goes on with the value unwritten.
void WriteHistoryValue(const char* name, const std::string* text, DWORD number = 0) {
    HKEY key = CreateSettingsKey("SearchConfig");
    ASSERT_NE(key, nullptr);
    // The length of a REG_SZ value includes the closing null, so "alpha" is stored as 6 bytes.
    if (text)
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                       static_cast<DWORD>(text->size() + 1));
    else
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
}

TEST_F(MainViewTableTest, TheHistoryKeepsEachTextOnceNewestFirstWithinItsMaximum) {
    const std::string a = "alpha", b = "beta", c = "gamma", empty;
    // "SrchWord" holds the maximum and the numbered values hold the texts. With a maximum of 3 the
    // slots are 00 to 02. Slot 02 is empty and "gamma" in 03 lies beyond the maximum, so only
    // "alpha" and "beta" are read.
    WriteHistoryValue("SrchWord", nullptr, 3);
    WriteHistoryValue("SrchWord00", &a);
    WriteHistoryValue("SrchWord01", &b);
    WriteHistoryValue("SrchWord02", &empty);
    WriteHistoryValue("SrchWord03", &c);
    // An output of LoadSearchHistory: it starts at 0 so that the 3 checked below must come from
    // the stored value.
    DWORD maximum = 0;
    EXPECT_EQ(LoadSearchHistory(maximum), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(maximum, 3u);

    struct Step {
        const char* text;
        std::vector<std::string> history;
    };
    // The steps build on each other. "beta" moves from last place to the front instead of
    // appearing twice, and repeating it changes nothing. "delta" would be a fourth text, so the
    // oldest, "alpha", drops out. The empty text is not added.
    const Step steps[] = {
        {"gamma", {"gamma", "alpha", "beta"}},
        {"beta", {"beta", "gamma", "alpha"}},
        {"beta", {"beta", "gamma", "alpha"}},
        {"delta", {"delta", "beta", "gamma"}},
        {"", {"delta", "beta", "gamma"}},
    };
    Load();
    CHistoryComboBox& field = *view_->SearchField();
    EXPECT_EQ(field.GetHistory(), (std::vector<std::string>{"alpha", "beta"}));
    // Loading the history fills the list but leaves the edit field blank.
    EXPECT_TRUE(field.currentText().isEmpty());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        field.AddToHistory(maximum, step.text);
        EXPECT_EQ(field.GetHistory(), step.history);
    }
    // The history is stored when the view goes, so the view is destroyed before the settings are
    // read back. TearDown's second reset then finds an empty optional and does nothing.
    view_.reset();
    EXPECT_EQ(LoadSearchHistory(maximum), (std::vector<std::string>{"delta", "beta", "gamma"}));
}

TEST_F(MainViewTableTest, ConditionsReadTheirDefaultsAndWhatWasWritten) {
    // Expects that no conditions are stored yet; values left by another test would make this fail.
    EXPECT_EQ(ReadSearchConditions(), (SearchConditions{0, 1, 1, 1, 1}));
    const std::string wrongType = "0";
    // The text "0" is stored where a DWORD belongs. It must be passed over and the default 1
    // returned, not converted to 0.
    WriteHistoryValue("Title", &wrongType);
    EXPECT_EQ(ReadSearchConditions().title, 1u);
    WriteSearchConditions({3, 0, 1, 0, 0});
    EXPECT_EQ(ReadSearchConditions(), (SearchConditions{3, 0, 1, 0, 0}));
    // Writes a default-built set so that 3, 0, 1, 0, 0 do not stay in the settings for whatever
    // reads them next.
    WriteSearchConditions({});
}

// Drags in the first database's tree: the main categories M (a subcategory S
// of two user examples and S2 of a system one) and N (subcategory R).
class DragDropTest : public MainViewTableTest {
protected:
    // The base fixture runs first to create the engine, and its two examples are replaced before
    // Load reads the tables. S2 is left out of categoryTypes, which makes it the system
    // subcategory of the drop rules. Y1 puts an item into a second tree, needed for the test with
    // foreign data.
    void SetUp() override {
        MainViewTableTest::SetUp();
        engine_->examples.clear();
        engine_->examples["U1"] = {"一", "One", "", 1, {{"T0", "M", "S"}}};
        engine_->examples["U2"] = {"二", "Two", "", 1, {{"T0", "M", "S"}}};
        engine_->examples["X1"] = {"三", "Three", "", 0, {{"T0", "M", "S2"}}};
        engine_->examples["N1"] = {"四", "Four", "", 1, {{"T0", "N", "R"}}};
        engine_->examples["Y1"] = {"五", "Five", "", 1, {{"T1", "K", "L"}}};
        engine_->categoryTypes = {{"M", 1}, {"S", 1}, {"N", 1}, {"R", 1}};
        Load();
        view_->resize(300, 400);
        // Drags are sent to positions in the tree, so the view must be shown, expanded and laid
        // out before an item's point means anything.
        view_->show();
        // Takes the place of running a real drag: the fixture becomes owner of the data, and the
        // tests then send the enter, move and drop events themselves.
        view_->SetDragRunner([this](QMimeData* data) { dragged_.reset(data); });
        tree_ = view_->Tree(0);
        view_->ExpandAll();
        QApplication::processEvents();
    }
    void TearDown() override {
        // Qt's drag keeps the tree as its target until the drag leaves.
        Leave();
        // The base TearDown destroys the view and its trees, so the drag has to leave the tree
        // before this.
        MainViewTableTest::TearDown();
    }
    // Walks down from the root by item text, taking the first child that matches at each level. An
    // empty path gives the root. Once a name is missing the result is null and stays null for the
    // rest of the path.
    QTreeWidgetItem* Item(std::initializer_list<const char*> path) const {
        QTreeWidgetItem* item = tree_->Root();
        for (const char* name : path) {
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; item && i < item->childCount() && !found; ++i)
                if (item->child(i)->text(0) == QString::fromUtf8(name)) found = item->child(i);
            item = found;
        }
        return item;
    }
    // The old data is dropped first, so a press that starts no drag returns false instead of
    // finding the previous drag's data.
    bool DragFrom(QTreeWidgetItem* item) {
        dragged_.reset();
        testing::PressAndDrag(*tree_, item);
        return dragged_ != nullptr;
    }
    QPoint PointOf(QTreeWidgetItem* item) const { return testing::PointOf(*tree_, item); }
    Qt::DropAction EnterAndOver(const QMimeData* data, const QPoint& at, bool ctrl) {
        return testing::DragEnterAndOver(*tree_, data, at, ctrl);
    }
    Qt::DropAction Over(const QMimeData* data, const QPoint& at, bool ctrl) {
        return testing::DragOver(*tree_, data, at, ctrl);
    }
    void Leave() { testing::DragLeave(*tree_); }
    Qt::DropAction Drop(const QMimeData* data, QTreeWidgetItem* target, bool ctrl) {
        return testing::DropOn(*tree_, data, target, ctrl);
    }
    // A null item gives an empty list, so a wrong path fails the comparison and does not crash the
    // test.
    std::vector<std::string> Children(const QTreeWidgetItem* item) const {
        std::vector<std::string> texts;
        for (int i = 0; item && i < item->childCount(); ++i) texts.push_back(item->child(i)->text(0).toStdString());
        return texts;
    }
    // rfind from position 0 matches only at the start of a recorded call. "RemoveCategory" thus
    // counts all such calls, and "RemoveCategory T0/N/R" just those for that path.
    int Calls(const std::string& prefix) const {
        return static_cast<int>(std::count_if(engine_->calls.begin(), engine_->calls.end(), [&](const std::string& c) {
            return c.rfind(prefix, 0) == 0;
        }));
    }

    // Not owned: the trees belong to the view. A test that switches databases must set this again,
    // because the helpers work on this tree.
    CCategoryTreeCtrl* tree_ = nullptr;
    std::unique_ptr<QMimeData> dragged_;
};

TEST_F(DragDropTest, TheDropRulesDecideEveryDropAndOnlyTheBrowsersOwnDataCounts) {
    using Path = std::initializer_list<const char*>;
    // A root does not drag; every other item does.
    EXPECT_FALSE(DragFrom(tree_->Root()));
    ASSERT_TRUE(DragFrom(Item({"M"})));
    // A subcategory may go to another main category and an example to another subcategory; nothing
    // else is accepted. The place an item already has is refused even with Ctrl. System items may
    // be copied but not moved, so they need Ctrl.
    const struct {
        const char* name;
        Path source, target;
        bool ctrl;
        Qt::DropAction answer;
    } cases[] = {
        {"a main category onto the other", {"M"}, {"N"}, true, Qt::IgnoreAction},
        {"a main category onto the root", {"M"}, {}, false, Qt::IgnoreAction},
        {"a subcategory onto its own main category", {"M", "S"}, {"M"}, true, Qt::IgnoreAction},
        {"a subcategory onto another main category", {"M", "S"}, {"N"}, false, Qt::MoveAction},
        {"a subcategory with Ctrl", {"M", "S"}, {"N"}, true, Qt::CopyAction},
        {"a subcategory onto a subcategory", {"M", "S"}, {"N", "R"}, true, Qt::IgnoreAction},
        {"a system subcategory without Ctrl", {"M", "S2"}, {"N"}, false, Qt::IgnoreAction},
        {"a user example", {"M", "S", "一"}, {"M", "S2"}, false, Qt::MoveAction},
        {"a user example onto its own subcategory", {"M", "S", "一"}, {"M", "S"}, true, Qt::IgnoreAction},
        {"a user example onto a main category", {"M", "S", "一"}, {"N"}, true, Qt::IgnoreAction},
        {"a system example without Ctrl", {"M", "S2", "三"}, {"M", "S"}, false, Qt::IgnoreAction},
        {"a system example with Ctrl", {"M", "S2", "三"}, {"M", "S"}, true, Qt::CopyAction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DragFrom(Item(c.source)));
        EXPECT_EQ(EnterAndOver(dragged_.get(), PointOf(Item(c.target)), c.ctrl), c.answer);
    }

    // Forged or foreign data: the clipboard's copy of a drag (no token),
    // another browser's drag (another token), a handle of no item of this
    // tree, an item of another database's tree, text alone.
    ASSERT_TRUE(DragFrom(Item({"M", "S", "一"})));
    // The drag's data is 25 bytes: the 9-byte reference that also goes to the clipboard, followed
    // by 16 bytes of token. The forgeries below change one part at a time.
    const QString treeType = QString::fromStdString(ClipboardMimeType(kTreeClipboardFormat));
    const QByteArray genuine = dragged_->data(treeType);
    ASSERT_EQ(genuine.size(), 25);
    QPoint target = PointOf(Item({"M", "S2"}));
    // The unchanged data is accepted at this very point, so the refusals that follow come from the
    // data and not from the target.
    ASSERT_EQ(EnterAndOver(dragged_.get(), target, false), Qt::MoveAction);
    EXPECT_EQ(EnterAndOver(QApplication::clipboard()->mimeData(), target, false), Qt::IgnoreAction);
    const auto forged = [&](QByteArray bytes) {
        auto data = std::make_unique<QMimeData>();
        data->setData(treeType, bytes);
        return data;
    };
    QByteArray otherToken = genuine;
    // Index 20 lies in the token, which takes bytes 9 to 24. An XOR with a value other than zero
    // always changes the byte, whatever the token is.
    otherToken[20] = static_cast<char>(otherToken[20] ^ 0x5a);
    EXPECT_EQ(EnterAndOver(forged(otherToken).get(), target, false), Qt::IgnoreAction);
    QByteArray noItem = genuine;
    // Bytes 4 to 7 belong to the reference. The token stays genuine, so the item lookup has to
    // refuse this one.
    noItem[4] = noItem[5] = noItem[6] = noItem[7] = '\x7f';
    EXPECT_EQ(EnterAndOver(forged(noItem).get(), target, false), Qt::IgnoreAction);
    EXPECT_EQ(EnterAndOver(forged(genuine.left(9)).get(), target, false), Qt::IgnoreAction);
    view_->SelectDatabase(1);
    view_->ExpandAll();
    tree_ = view_->Tree(1);
    ASSERT_TRUE(DragFrom(Item({"K", "L", "Five"})));
    // This is a real drag from the second tree, kept while the view returns to the first. Only the
    // item's tree is wrong. The item is called "Five" because T1 lists English titles.
    const std::unique_ptr<QMimeData> foreign(std::move(dragged_));
    view_->SelectDatabase(0);
    tree_ = view_->Tree(0);
    EXPECT_EQ(EnterAndOver(foreign.get(), PointOf(Item({"M", "S2"})), false), Qt::IgnoreAction);
    QMimeData text;
    text.setText(QStringLiteral("一"));
    EXPECT_EQ(EnterAndOver(&text, PointOf(Item({"M", "S2"})), false), Qt::IgnoreAction);
    EXPECT_EQ(Calls("CreateExmData"), 0);
}

TEST_F(DragDropTest, AMainCategoryTheCursorRestsOnOpensAtTheEleventhEvent) {
    ASSERT_TRUE(DragFrom(Item({"M", "S"})));
    // Closed from the inside out: making an item current opens its parents.
    QTreeWidgetItem* r = Item({"N", "R"});
    r->setExpanded(false);
    QTreeWidgetItem* n = Item({"N"});
    n->setExpanded(false);
    // Taken after both items are closed, since closing moves the rows below.
    const QPoint overN = PointOf(n);
    // Entering counts as the first event and the loop sends the second to the tenth, so the
    // category must still be closed after it. The single call that follows is the eleventh.
    EnterAndOver(dragged_.get(), overN, false);
    for (int event = 2; event <= 10; ++event) Over(dragged_.get(), overN, false);
    EXPECT_FALSE(n->isExpanded());
    Over(dragged_.get(), overN, false);
    EXPECT_TRUE(n->isExpanded());
    // A subcategory stays closed however long the cursor rests on it.
    const QPoint overR = PointOf(r);
    for (int event = 1; event <= 30; ++event) Over(dragged_.get(), overR, false);
    EXPECT_FALSE(r->isExpanded());
}

TEST_F(DragDropTest, TheTreeScrollsALineAtItsEdges) {
    // The low window makes the tree longer than its viewport. The range must exceed 1 so that the
    // bar, started at 1, can move a line either way.
    view_->resize(300, 150);
    QApplication::processEvents();
    ASSERT_TRUE(DragFrom(Item({"M", "S"})));
    QScrollBar* bar = tree_->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1);
    bar->setValue(1);
    const int height = tree_->viewport()->height();
    const int x = tree_->viewport()->width() / 2;
    // Five pixels from the bottom edge scrolls from 1 to 2: enter and move together count as one
    // line. The middle of the viewport scrolls nothing, and five pixels from the top goes back to
    // 1.
    EnterAndOver(dragged_.get(), QPoint(x, height - 5), false);
    EXPECT_EQ(bar->value(), 2);
    Over(dragged_.get(), QPoint(x, height / 2), false);
    EXPECT_EQ(bar->value(), 2);
    Over(dragged_.get(), QPoint(x, 5), false);
    EXPECT_EQ(bar->value(), 1);
}

// The steps share one tree and one engine, so each expected list includes what the earlier drops
// left behind.
TEST_F(DragDropTest, CopiesAndMovesGoThroughTheEngineAndAFailedSaveKeepsTheSource) {
    // A subcategory copied with Ctrl: with both its examples, selected.
    ASSERT_TRUE(DragFrom(Item({"M", "S"})));
    EXPECT_EQ(Drop(dragged_.get(), Item({"N"}), true), Qt::CopyAction);
    EXPECT_EQ(Children(Item({"N"})), (std::vector<std::string>{"R", "S"}));
    EXPECT_EQ(Children(Item({"N", "S"})), (std::vector<std::string>{"一", "二"}));
    EXPECT_EQ(tree_->currentItem(), Item({"N", "S"}));
    EXPECT_TRUE(Item({"N"})->isExpanded());
    EXPECT_EQ(Children(Item({"M", "S"})), (std::vector<std::string>{"一", "二"}));
    EXPECT_EQ(Calls("RemoveCategory"), 0);

    // A move whose second save fails: the copy made stays, the source too.
    engine_->failCreateAt = Calls("CreateExmData") + 2;
    ASSERT_TRUE(DragFrom(Item({"M", "S"})));
    // The failure is set for the second save from here, so the first example is copied and the
    // next is not. The drop still answers MoveAction; whether the source was kept shows only in
    // the tree and the engine's calls.
    EXPECT_EQ(Drop(dragged_.get(), Item({"N"}), false), Qt::MoveAction);
    // N already has an S from the copy, and the move adds to it instead of making a second one:
    // two examples plus the one saved before the failure.
    EXPECT_EQ(Children(Item({"N", "S"})), (std::vector<std::string>{"一", "二", "一"}));
    EXPECT_EQ(Children(Item({"M", "S"})), (std::vector<std::string>{"一", "二"}));
    EXPECT_EQ(Calls("RemoveCategory"), 0);
    // The count rose by exactly two, so no further save was tried after the failed one.
    EXPECT_EQ(engine_->failCreateAt, Calls("CreateExmData"));

    // A move of a user example that saves: the source goes from the engine and the tree.
    engine_->failCreateAt = 0;
    ASSERT_TRUE(DragFrom(Item({"M", "S", "二"})));
    EXPECT_EQ(Drop(dragged_.get(), Item({"M", "S2"}), false), Qt::MoveAction);
    EXPECT_EQ(Children(Item({"M", "S2"})), (std::vector<std::string>{"三", "二"}));
    EXPECT_EQ(Children(Item({"M", "S"})), std::vector<std::string>{"一"});
    // The source is removed by its own id, and only once its copy has been saved.
    EXPECT_EQ(Calls("RemoveExmData U2"), 1);
    // A moved subcategory leaves its main category.
    ASSERT_TRUE(DragFrom(Item({"N", "R"})));
    EXPECT_EQ(Drop(dragged_.get(), Item({"M"}), false), Qt::MoveAction);
    EXPECT_EQ(Children(Item({"N"})), std::vector<std::string>{"S"});
    EXPECT_EQ(Children(Item({"M", "R"})), std::vector<std::string>{"四"});
    EXPECT_EQ(Calls("RemoveCategory T0/N/R"), 1);

    // The clipboard gets the drag's reference too, without the token.
    ASSERT_TRUE(DragFrom(Item({"M", "S", "一"})));
    // Only the first 9 of the drag's 25 bytes are compared, because the clipboard's copy ends
    // where the token would begin.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(
                  QString::fromStdString(ClipboardMimeType(kTreeClipboardFormat))),
              dragged_->data(QString::fromStdString(ClipboardMimeType(kTreeClipboardFormat))).left(9));
}

}  // namespace
}  // namespace mv::examples
