/*
 * Drives the document against an engine and an editor that live in memory, and checks what it
 * returns, which calls reach the two, which hints its observer gets and which message boxes
 * appear. The fixture hands both objects to the document before a test calls Initialize, since the
 * engine refuses its lists until it has been initialised. Selections are built from the document's
 * own tree records, and recorded hints or calls are cleared where a list should hold one step's
 * effects. The bookmark start tests also set registry values, which must stand before Initialize
 * reads the file.
 */
#include "examples/browser/document/browser_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "examples/applet/com_error_message.h"
#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/document/tests/browser_doubles.h"
#include "platform/com/apartment.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using testing::FakeExample;
using testing::RecordingEditor;
using testing::TableEngine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps a copy of each notification in order. The record and hit inside are pointers, so a test
// has to use them while the document still owns what they point to.
class Hints final : public BrowserDocumentObserver {
public:
    void OnDocumentHint(const BrowserNotification& n) override { seen.push_back(n); }
    std::vector<int> Numbers() const {
        std::vector<int> numbers;
        for (const auto& n : seen) numbers.push_back(static_cast<int>(n.hint));
        return numbers;
    }
    std::vector<BrowserNotification> seen;
};

class BrowserDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        engine_ = MakeComObject<TableEngine>();
        editor_ = MakeComObject<RecordingEditor>();
        // A has three locations and B two, across both tabs; the five hits and the two memo
        // entries further down follow from that, as B alone has a memo.
        engine_->examples["A"] = {"甲", "Alpha", "", 0, {{"T0", "M", "S"}, {"T1", "M2", "S2"}, {"T0", "N", "P"}}};
        engine_->examples["B"] = {"乙", "Beta", "note", 1, {{"T0", "M", "S"}, {"T1", "K", "L"}}};
        document_.emplace();
        document_->EngineClient().SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
        document_->EditorClient().SetEditor(ComPtr<IPiloExampleEditor>(editor_.Get()));
        document_->Subscribe(&hints_);
    }
    void TearDown() override {
        // The document goes first: it was given both objects and the address of hints_, which is
        // declared after it and would otherwise be destroyed before it. The COM pointers are
        // released before CoUninitialize.
        document_.reset();
        engine_.Reset();
        editor_.Reset();
        CoUninitialize();
    }

    // Tab T0, main M, sub S, example A selected.
    void SelectExample() {
        // Records come from the document's pool, so the pointers stay good between selections.
        // Each record's second field is the key one level up: S has M, and M has T0.
        tab_ = document_->NewTreeRecord();
        *tab_ = {"T0", "", "", "", 0, 0, TreeItemKind::kDatabase};
        main_ = document_->NewTreeRecord();
        *main_ = {"M", "T0", "", "", 0, 0, TreeItemKind::kMainCategory};
        sub_ = document_->NewTreeRecord();
        *sub_ = {"S", "M", "", "", 0, 0, TreeItemKind::kSubCategory};
        example_ = document_->NewTreeRecord();
        *example_ = {"A", "S", "甲", "Alpha", 0, 0, TreeItemKind::kExample};
        document_->Select(example_, tab_, main_, sub_, example_);
    }

    applet::testing::RecordingReporter reporter_;
    ComPtr<TableEngine> engine_;
    ComPtr<RecordingEditor> editor_;
    std::optional<CPiloExampleBrowserDoc> document_;
    Hints hints_;
    ExampleTreeItem *tab_ = nullptr, *main_ = nullptr, *sub_ = nullptr, *example_ = nullptr;
};

TEST_F(BrowserDocumentTest, ProductTypesAndTheEnginesAnswers) {
    struct Case {
        DWORD productType;
        LONG initializeCode;
        const char* call;
        std::size_t tabs;
    };
    // Product 1 asks for the school edition; an engine without it refuses
    // with a code: no box, every later list empty.
    const Case cases[] = {{0, 0, "InitializeEngine 0", 2}, {2, 0, "InitializeEngine 0", 2}, {1, 1, "InitializeEngine 1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productType);
        // One engine serves all three documents. InitializeEngine sets its state anew, so the
        // refusal in the last case undoes the readiness the earlier ones left. Clearing calls
        // makes front() the first call of this case.
        engine_->initializeCode = c.initializeCode;
        engine_->calls.clear();
        CPiloExampleBrowserDoc document;
        document.EngineClient().SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
        document.Initialize(c.productType);
        EXPECT_EQ(engine_->calls.front(), c.call);
        std::vector<ExampleTreeItem*> tabs;
        EXPECT_EQ(document.LoadTabs(tabs), c.tabs);
        EXPECT_EQ(tabs.size(), c.tabs);
        document.Close();
    }
    EXPECT_THAT(reporter_.messages, IsEmpty());
}

TEST_F(BrowserDocumentTest, AVariantThatIsNoArrayShowsTheBoxWithTheOperation) {
    document_->Initialize(0);
    // The engine still answers S_OK and code 0, so the box can come only from unpacking the names,
    // reported as E_INVALIDARG.
    engine_->tabsAsOneString = true;
    std::vector<ExampleTreeItem*> tabs;
    EXPECT_EQ(document_->LoadTabs(tabs), 0u);
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_THAT(reporter_.messages[0].text, ::testing::HasSubstr("CEWExmEngineHelper::GetAllTabs()"));
    EXPECT_THAT(reporter_.messages[0].text, ::testing::HasSubstr(applet::ComErrorText(E_INVALIDARG)));
    EXPECT_EQ(reporter_.messages[0].caption, applet::kClientErrorCaption);
    EXPECT_EQ(reporter_.messages[0].style, applet::MB_SYSTEMMODAL | applet::MB_ICONERROR);
}

TEST_F(BrowserDocumentTest, WithoutAnEngineEverythingFailsSilently) {
    CPiloExampleBrowserDoc document;
    document.Initialize(0);
    std::vector<ExampleTreeItem*> tabs;
    EXPECT_EQ(document.LoadTabs(tabs), 0u);
    std::vector<std::string> a, b, c;
    std::vector<LONG> types;
    EXPECT_EQ(document.EngineClient().GetAllTabs(a, types), -1);
    EXPECT_EQ(document.EngineClient().GetExmTree("A", a, b, c), -1);
    EXPECT_EQ(document.EngineClient().StopSearch(), -1);
    EXPECT_FALSE(document.StartSearch("x", "", true, true, true, false));
    EXPECT_FALSE(document.IsSearching());
    // The memo list is built at once, empty.
    document.SetMemoListWait(std::chrono::seconds(30));
    const auto start = std::chrono::steady_clock::now();
    document.BuildMemoList(tabs);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(document.MemoCount(), 0u);
    document.Close();
    EXPECT_THAT(reporter_.messages, IsEmpty());
}

TEST_F(BrowserDocumentTest, DeletingTellsTheEditorOnlyWhatTheEngineRemoved) {
    document_->Initialize(0);
    SelectExample();
    document_->Select(sub_, tab_, main_, sub_, nullptr);
    // Refused by the engine: the selection stays, the editor hears nothing, and the last call to
    // the engine fetches the text for code 5.
    engine_->removeCode = 5;
    EXPECT_FALSE(document_->DeleteSelection());
    EXPECT_EQ(document_->Selection().record, sub_);
    EXPECT_THAT(editor_->calls, IsEmpty());
    EXPECT_EQ(engine_->calls.back(), "GetErrorMessage 5");

    engine_->removeCode = 0;
    EXPECT_TRUE(document_->DeleteSelection());
    EXPECT_EQ(document_->Selection().record, nullptr);
    EXPECT_THAT(editor_->calls, ElementsAre("SetDeletedID T0|M|S|"));
    EXPECT_THAT(engine_->calls, ::testing::Contains("RemoveCategory T0/M/S"));

    editor_->calls.clear();
    // The level of the selection decides how much is named: a main category gives T0|M||, an
    // example all four parts. The test engine leaves its table as it was, so the same records can
    // be deleted in turn.
    document_->Select(main_, tab_, main_, nullptr, nullptr);
    EXPECT_TRUE(document_->DeleteSelection());
    document_->Select(example_, tab_, main_, sub_, example_);
    EXPECT_TRUE(document_->DeleteSelection());
    EXPECT_EQ(document_->Selection().example, nullptr);
    EXPECT_THAT(editor_->calls, ElementsAre("SetDeletedID T0|M||", "SetDeletedID T0|M|S|A"));
    // A tab is no engine record: nothing removed, nothing told.
    document_->Select(tab_, tab_, nullptr, nullptr, nullptr);
    EXPECT_FALSE(document_->DeleteSelection());
    EXPECT_EQ(editor_->calls.size(), 2u);

    // An example removed by tab and ID is told with both categories empty, T1|||B. The refused
    // call at the end adds no line.
    EXPECT_TRUE(document_->RemoveExampleAndTell("T1", "B"));
    EXPECT_TRUE(document_->RemoveCategoryAndTell("T1", "K", "L"));
    engine_->removeCode = 5;
    EXPECT_FALSE(document_->RemoveExampleAndTell("T1", "B"));
    EXPECT_THAT(editor_->calls, ElementsAre("SetDeletedID T0|M||", "SetDeletedID T0|M|S|A", "SetDeletedID T1|||B",
                                            "SetDeletedID T1|K|L|"));
}

TEST_F(BrowserDocumentTest, SelectingTellsTheOldAndTheNewRecord) {
    SelectExample();
    hints_.seen.clear();
    // Hint 1 carries the record that was left and hint 2 the one now selected, in that order.
    document_->Select(sub_, tab_, main_, sub_, nullptr);
    ASSERT_EQ(hints_.Numbers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(hints_.seen[0].record, example_);
    EXPECT_EQ(hints_.seen[1].record, sub_);
}

TEST_F(BrowserDocumentTest, BookmarksAreKeptOncePerLocationAndTitle) {
    SelectExample();
    hints_.seen.clear();
    // The second call finds the same location and title and adds nothing, not even a hint.
    // Changing the title in the record makes the third call a new bookmark, so two hints come from
    // three calls.
    document_->AddBookmark();
    document_->AddBookmark();
    EXPECT_EQ(document_->BookmarkCount(), 1u);
    example_->titleJ = "別の題";
    document_->AddBookmark();
    EXPECT_EQ(document_->BookmarkCount(), 2u);
    EXPECT_EQ(hints_.Numbers(), (std::vector<int>{11, 11}));
    EXPECT_EQ(*hints_.seen[1].bookmark, CBookmarkObject("T0", "M", "S", "A", "別の題"));
    document_->Select(sub_, tab_, main_, sub_, nullptr);
    document_->AddBookmark();
    EXPECT_EQ(document_->BookmarkCount(), 2u);
}

TEST_F(BrowserDocumentTest, SearchHitsOnePerLocationAndTheMemoList) {
    document_->Initialize(0);
    hints_.seen.clear();
    ASSERT_TRUE(document_->StartSearch("q", "", true, true, false, true));
    // Three of the four flags are set, giving the bits 1, 2 and 65536, or 65539.
    EXPECT_EQ(engine_->lastSearchType, 1 + 2 + 65536);
    // The engine reports A and B once each; the document turns them into one hit per location, 3 +
    // 2. Hit 2 is A's third location, T0/N/P.
    ASSERT_EQ(document_->SearchHits().size(), 5u);
    EXPECT_EQ(*document_->SearchHits()[2], (ExampleData{0, "A", "T0", "N", "P", "甲", "Alpha", "", "", ""}));
    EXPECT_EQ(hints_.Numbers(), (std::vector<int>{5, 5, 5, 5, 5}));
    EXPECT_EQ(hints_.seen[4].hit, document_->SearchHits()[4].get());
    EXPECT_FALSE(document_->IsSearching());
    // A new search drops the old hits.
    engine_->examples.erase("A");
    ASSERT_TRUE(document_->StartSearch("q", "", true, false, false, false));
    EXPECT_EQ(document_->SearchHits().size(), 2u);

    // Memo list: T1 is a switch tab (English title), T0 not.
    std::vector<ExampleTreeItem*> tabs;
    document_->LoadTabs(tabs);
    document_->BuildMemoList(tabs);
    EXPECT_EQ(engine_->lastSearchType, 4);
    EXPECT_THAT(document_->MemoList(),
                ElementsAre(CBookmarkObject("T0", "M", "S", "B", "乙"), CBookmarkObject("T1", "K", "L", "B", "Beta")));
    EXPECT_EQ(document_->MemoCount(), 2u);
    EXPECT_FALSE(document_->IsMemoListSearch());
    EXPECT_EQ(document_->SearchHits().size(), 0u);
}

TEST_F(BrowserDocumentTest, TheMemoListWaitEndsAfterItsTimeOut) {
    document_->Initialize(0);
    // The engine still reports B, but without Done, so the 200 ms run out. What was found by then
    // is kept: B's two locations.
    engine_->endSearches = false;
    std::vector<ExampleTreeItem*> tabs;
    document_->LoadTabs(tabs);
    document_->SetMemoListWait(std::chrono::milliseconds(200));
    document_->BuildMemoList(tabs);
    EXPECT_FALSE(document_->IsMemoListSearch());
    EXPECT_FALSE(document_->IsSearching());
    EXPECT_EQ(document_->MemoCount(), 2u);
}

class BookmarkStartTest : public BrowserDocumentTest {
protected:
    void SetUp() override {
        // The base fixture does not call Initialize, so the values written after it are in time
        // for the first read of the bookmark file.
        BrowserDocumentTest::SetUp();
        applet::testing::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Data");
        applet::testing::WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot",
                                     dir_.path().string() + "/");
        applet::testing::WriteString(HKEY_LOCAL_MACHINE, kBrowserMachineKey, kUserBookMarkValue, "bookmark.dat");
        path_ = dir_.path() / "Data" / "PiloExampleBrowser" / "bookmark.dat";
    }
    mv::testing::TempDir dir_;
    std::filesystem::path path_;
};

TEST_F(BookmarkStartTest, BookmarksLastFromOneRunToTheNext) {
    document_->Initialize(0);
    SelectExample();
    document_->AddBookmark();
    // The title choice also lasts, but apart from the bookmark file, whose bytes are exactly the
    // archive of the one bookmark.
    document_->SetSelectedTitle(3);
    document_->Close();
    EXPECT_EQ(mv::testing::ReadFile(path_), WriteBookmarkArchive({{"T0", "M", "S", "A", "甲"}}));

    CPiloExampleBrowserDoc next;
    next.EngineClient().SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
    next.Initialize(0);
    EXPECT_EQ(next.BookmarkCount(), 1u);
    EXPECT_EQ(next.SelectedTitle(), 3);
    next.Close();
}

TEST_F(BookmarkStartTest, AnUnreadableFileNeitherStopsTheStartNorIsOverwritten) {
    const std::string good = WriteBookmarkArchive({{"T0", "M", "S", "A", "甲"}, {"T0", "M", "S", "B", "乙"}});
    // One file is cut within its last record, the other has a count of 2 and then no class tag.
    // The intact first record of the cut file is not taken over either.
    for (const std::string& bytes : {good.substr(0, good.size() - 3), std::string("\x02\x00garbled", 9)}) {
        std::filesystem::create_directories(path_.parent_path());
        mv::testing::WriteFile(path_, bytes);
        CPiloExampleBrowserDoc document;
        document.EngineClient().SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
        document.Initialize(0);
        EXPECT_EQ(document.BookmarkCount(), 0u);
        std::vector<ExampleTreeItem*> tabs;
        EXPECT_EQ(document.LoadTabs(tabs), 2u);
        document.BuildMemoList(tabs);
        EXPECT_EQ(document.MemoCount(), 2u);
        document.Close();
        // Close must leave the bytes alone; saving the empty list here would replace the bookmarks
        // the file still holds.
        EXPECT_EQ(mv::testing::ReadFile(path_), bytes);
    }
}

TEST(TreeRecordPool, RecordsKeepTheirAddressesAcrossBlocks) {
    TreeRecordPool pool;
    ExampleTreeItem* first = pool.New();
    first->keyText = "first";
    // Together with first this makes 10000 records, filling block one exactly; the next New opens
    // the second. Growing the list of blocks moves the pointers to them, not the records.
    for (std::size_t i = 1; i < TreeRecordPool::kBlockSize; ++i) pool.New();
    EXPECT_EQ(pool.BlockCount(), 1u);
    pool.New();
    EXPECT_EQ(pool.BlockCount(), 2u);
    EXPECT_EQ(first->keyText, "first");
}

}  // namespace
}  // namespace mv::examples
