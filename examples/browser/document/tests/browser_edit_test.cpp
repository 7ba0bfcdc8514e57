// Edits through the example editor: the editor client's calls, the edit
// callback's saves and new categories on a plain tree, memos.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/document/browser_document.h"
#include "examples/browser/document/tests/browser_doubles.h"
#include "examples/browser/document/tests/plain_tree_model.h"
#include "platform/com/apartment.h"

namespace mv::examples {
namespace {

using testing::PlainTreeModel;
using testing::RecordingEditor;
using testing::TableEngine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The main view's part of the edit callback, over the plain tree.
class PlainMainView final : public EditCallbackTarget, public BrowserDocumentObserver {
public:
    // The list is taken by value, so the fixture has to build the view after LoadTabs has filled
    // its own list. The pointers still name the same items, and this class does not free them.
    PlainMainView(CPiloExampleBrowserDoc& document, std::vector<ExampleTreeItem*> databases)
        : document_(document), databases_(std::move(databases)) {}
    std::string SaveData(bool overwrite, const std::string& id, const std::string& database,
                         const std::string& mainCategory, const std::string& subCategory, const std::string& titleJ,
                         const std::string& titleE, const std::string& textJ, const std::string& textE,
                         const std::string& memo) override {
        // SaveExample takes no database argument, so the database has to be chosen first.
        // ChooseDatabase also settles names that are not listed.
        document_.ChooseDatabase(database, databases_);
        document_.SetSelectedTab(0);
        // Starts empty, and the caller gets it back whatever SaveExample answers. A failed save
        // therefore reaches the editor as an empty id, not as an error.
        std::string newId;
        document_.SaveExample(overwrite, id, mainCategory, subCategory, titleJ, titleE, textJ, textE, memo, newId);
        return newId;
    }
    void CreateCategory(const std::string& database, const std::string& mainCategory,
                        const std::string& subCategory) override {
        document_.AddCategoryNode(document_.ChooseDatabase(database, databases_), mainCategory, subCategory, true);
    }
    void OnDocumentHint(const BrowserNotification& n) override {
        hints.push_back(static_cast<int>(n.hint));
        // Just this hint's node is kept, so shown can be shorter than hints: the hints 3, 21, 4, 3
        // leave two nodes.
        if (n.hint == BrowserHint::kShowExample) shown.push_back(n.node);
    }

    std::vector<int> hints;
    std::vector<TreeNode> shown;

private:
    CPiloExampleBrowserDoc& document_;
    std::vector<ExampleTreeItem*> databases_;
};

class BrowserEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        engine_ = MakeComObject<TableEngine>();
        editor_ = MakeComObject<RecordingEditor>();
        // The three examples cover the filing cases: A in one place, B in two places on different
        // tabs, and Lost in none. A has data type 0, the other two have 1.
        engine_->examples["A"] = {"甲", "Alpha", "memo A", 0, {{"T0", "M", "S"}}};
        engine_->examples["B"] = {"乙", "Beta", "", 1, {{"T0", "M", "S"}, {"T1", "K", "L"}}};
        engine_->examples["Lost"] = {"無", "None", "m", 1, {}};
        document_.emplace();
        // The doubles are handed over before Initialize, so the document works with them from the
        // start.
        document_->EngineClient().SetEngine(ComPtr<IEWExmEngine>(engine_.Get()));
        document_->EditorClient().SetEditor(ComPtr<IPiloExampleEditor>(editor_.Get()));
        document_->Initialize(0);
        document_->LoadTabs(databases_);
        document_->BuildMemoList(databases_);
        // Comes after LoadTabs because the view copies databases_, and before Subscribe and
        // SetEditCallbackTarget, which take its address.
        view_.emplace(*document_, databases_);
        document_->Subscribe(&*view_);
        document_->SetEditCallbackTarget(&*view_);
        document_->SetTreeModel(&tree_);
        document_->SetCurrentDatabase(databases_[0]);

        // T0 / M / S holding A and B, as the view would have loaded them.
        const TreeNode root = tree_.AddRoot("T0");
        tree_.AddRoot("T1");
        main_ = tree_.AddNode(root, "M", kCategoryImage);
        sub_ = tree_.AddNode(main_, "S", kCategoryImage);
        std::vector<ExampleTreeItem*> path;
        document_->LoadMainCategories("T0", path);
        for (const char* id : {"A", "B"}) {
            // The record comes from the document and the tree keeps just the pointer. Nothing in
            // the fixture frees it.
            ExampleTreeItem* record = document_->NewTreeRecord();
            *record = {id, "S", engine_->examples[id].titleJ, engine_->examples[id].titleE, 0,
                       engine_->examples[id].dataType, TreeItemKind::kExample};
            const TreeNode node = tree_.AddNode(sub_, record->titleJ, kExampleImage);
            tree_.SetRecord(node, record);
            examples_[id] = {node, record};
        }
        records_[0] = databases_[0];
        records_[1] = document_->NewTreeRecord();
        *records_[1] = {"M", "T0", "", "", 0, 0, TreeItemKind::kMainCategory};
        records_[2] = document_->NewTreeRecord();
        *records_[2] = {"S", "M", "", "", 0, 0, TreeItemKind::kSubCategory};
        // Drops the calls made while setting up, so that calls.front() in a test is the first call
        // the test itself caused.
        engine_->calls.clear();
    }
    // The document goes first, then the fixture's own references to the doubles. COM objects have
    // to be released before CoUninitialize.
    void TearDown() override {
        document_->Close();
        document_.reset();
        engine_.Reset();
        editor_.Reset();
        CoUninitialize();
    }
    void SelectExample(const char* id) {
        ExampleTreeItem* record = examples_[id].second;
        document_->Select(record, records_[0], records_[1], records_[2], record);
        // Selecting sends hints of its own accord, so they are dropped to leave a test with those
        // of its own action. The list shown is not emptied here.
        view_->hints.clear();
    }
    ComPtr<IPiloExampleEditorCallback> Callback() {
        ComPtr<IPiloExampleEditorCallback> callback;
        document_->EditCallback()->QueryInterface(IID_IPiloExampleEditorCallback, callback.ReleaseAndGetVoidAddressOf());
        return callback;
    }
    // Calls SaveData through the COM interface as the editor would. Category M/S, the English
    // title, both texts and the memo are fixed; tests vary the rest. S_OK is expected even when
    // the save fails, since the failure shows in the returned id.
    std::string Save(LONG overwrite, const std::string& id, const std::string& db, const std::string& titleJ) {
        BSTR newId = nullptr;
        const auto b = [](const std::string& text) { return Bstr(std::string_view(text)); };
        // The temporary strings live until the whole statement ends, so the raw pointers from
        // Get() stay valid during the call.
        EXPECT_EQ(Callback()->SaveData(overwrite, b(id).Get(), b(db).Get(), b("M").Get(), b("S").Get(),
                                       b(titleJ).Get(), b("English").Get(), b("本文").Get(), b("Text").Get(),
                                       b("memo").Get(), &newId),
                  S_OK);
        // The callee allocated the string and the caller has to free it, so it is attached to a
        // Bstr and not copied.
        return testing::Utf8(Bstr::Attach(newId).Get());
    }

    // Declared first, so it is built before the document and destroyed after it.
    applet::testing::RecordingReporter reporter_;
    ComPtr<TableEngine> engine_;
    ComPtr<RecordingEditor> editor_;
    std::optional<CPiloExampleBrowserDoc> document_;
    std::vector<ExampleTreeItem*> databases_;
    std::optional<PlainMainView> view_;
    PlainTreeModel tree_;
    TreeNode main_ = kNoTreeNode, sub_ = kNoTreeNode;
    std::map<std::string, std::pair<TreeNode, ExampleTreeItem*>> examples_;
    // Database, main category and sub-category records of T0/M/S, in the order Select takes them.
    ExampleTreeItem* records_[3] = {};
};

TEST_F(BrowserEditTest, ABusyEditorIsWarnedAboutAndGetsNoCall) {
    // With an example selected, the refusal to edit can come only from the busy editor and not
    // from a missing selection.
    SelectExample("A");
    editor_->dialog = 1;
    EXPECT_FALSE(document_->EditSelectedExample());
    EXPECT_FALSE(document_->CreateExample());
    ASSERT_EQ(reporter_.messages.size(), 2u);
    EXPECT_EQ(reporter_.messages[0].text, "例文編集ツールが作業中です。\n先に例文編集ツールでの作業を完了してください。");
    EXPECT_EQ(reporter_.messages[0].caption, "例文ブラウザ");
    EXPECT_EQ(reporter_.messages[0].style, applet::MB_ICONWARNING);
    EXPECT_THAT(editor_->calls, IsEmpty());
    EXPECT_TRUE(document_->IsEditorBusy());
    editor_->dirty = 1;
    EXPECT_TRUE(document_->IsEditorDirty());
}

// An editor whose process has ended is forgotten without a word; opening the
// editor then starts a new one (here none is registered: one box says so).
TEST_F(BrowserEditTest, AnEndedEditorIsReplacedWhenTheEditorIsOpened) {
    // The flag stays set for the whole test, so the double answers as ended each time it is handed
    // to the client again.
    editor_->gone = true;
    EXPECT_FALSE(document_->EditorClient().SetDeletedID("T0", "M", "S", "A"));
    EXPECT_FALSE(document_->IsEditorBusy());
    EXPECT_TRUE(reporter_.messages.empty()) << reporter_.messages[0].text;
    EXPECT_FALSE(document_->EditorClient().HasEditor());

    // The client dropped its pointer after the failed call above, so the double has to be set
    // again for the opening path to meet an ended editor.
    document_->EditorClient().SetEditor(ComPtr<IPiloExampleEditor>(editor_.Get()));
    EXPECT_FALSE(document_->CreateExample());
    ASSERT_EQ(reporter_.messages.size(), 1u);
    // rfind with position 0 gives 0 only when the text starts with the constant, so whatever
    // follows it in the message is left open.
    EXPECT_EQ(reporter_.messages[0].text.rfind(kEditorStartFailedText, 0), 0u) << reporter_.messages[0].text;
    EXPECT_FALSE(document_->EditorClient().HasEditor());

    // Found gone by the opening call itself.
    document_->EditorClient().SetEditor(ComPtr<IPiloExampleEditor>(editor_.Get()));
    EXPECT_FALSE(document_->EditorClient().Show());
    ASSERT_EQ(reporter_.messages.size(), 2u);
    EXPECT_EQ(reporter_.messages[1].text.rfind(kEditorStartFailedText, 0), 0u) << reporter_.messages[1].text;
}

TEST_F(BrowserEditTest, EditingAndCreatingHandTheEditorTheEngineTheCallbackAndTheExample) {
    SelectExample("A");
    EXPECT_TRUE(document_->EditSelectedExample());
    // The memo passed in replaces the stored one: the second SetModifyObject ends in "pane text"
    // where the first ends in "memo A".
    const std::string paneMemo = "pane text";
    EXPECT_TRUE(document_->EditSelectedExample(&paneMemo));
    EXPECT_TRUE(document_->CreateExample());
    // Each opening repeats the same five calls, with the example last. Editing sends flags 0 0 and
    // the example's contents. Creating sends 1 1 and the selected location T0/M/S, with titles,
    // texts and memo empty and the database name in the id's place.
    EXPECT_THAT(editor_->calls,
                ElementsAre("Show", "GetHwnd", "CommandEx 1 object", "CommandEx 2 object",
                            "SetModifyObject 0 0 A|T0|M|S|甲|Alpha|||memo A", "Show", "GetHwnd", "CommandEx 1 object",
                            "CommandEx 2 object", "SetModifyObject 0 0 A|T0|M|S|甲|Alpha|||pane text", "Show",
                            "GetHwnd", "CommandEx 1 object", "CommandEx 2 object",
                            "SetModifyObject 1 1 T0|T0|M|S|||||"));
    EXPECT_THAT(reporter_.messages, IsEmpty());
}

TEST_F(BrowserEditTest, SavingOverAnExampleUpdatesItsNodeAndAnswersTheNewId) {
    SelectExample("B");
    // The engine double answers a changed example with a new id, the old one plus "+". The node
    // has to take over that id, or later calls would still ask for "B".
    EXPECT_EQ(Save(1, "B", "T0", "新しい題"), "B+");
    EXPECT_EQ(engine_->calls.front(), "UpdateExmData B T0/M/S memo");
    // 3 first (the selected example is let go), then 21, 4 and 3 with the node.
    EXPECT_EQ(view_->hints, (std::vector<int>{3, 21, 4, 3}));
    const TreeNode node = examples_["B"].first;
    EXPECT_EQ(view_->shown, (std::vector<TreeNode>{kNoTreeNode, node}));
    EXPECT_EQ(tree_.nodes[node].text, "新しい題");
    EXPECT_EQ(tree_.Record(node)->keyText, "B+");
    EXPECT_EQ(tree_.Record(node)->dataType, 1);
    EXPECT_EQ(document_->LastChange().oldId, "B");
    EXPECT_EQ(document_->LastChange().newId, "B+");
    // B was also filed at T1/K/L, but this save names one place, so the change lists T0/M/S alone.
    // SaveMemo, tested further down, lists both.
    EXPECT_THAT(document_->LastChange().locations, ElementsAre(CBookmarkObject("T0", "M", "S", "B+", "新しい題")));
    EXPECT_EQ(document_->Expanded().example, node);
    EXPECT_EQ(document_->SelectedTab(), 0);
}

TEST_F(BrowserEditTest, SavingAsNewAddsANodeAndAnUnknownDatabaseMeansTheLast) {
    const std::size_t children = tree_.Children(sub_).size();
    EXPECT_EQ(Save(0, "", "T0", "作った"), "U1");
    // An empty old id tells a new example from a changed one in LastChange.
    EXPECT_EQ(document_->LastChange().oldId, "");
    ASSERT_EQ(tree_.Children(sub_).size(), children + 1);
    const TreeNode added = tree_.Children(sub_).back();
    EXPECT_EQ(tree_.nodes[added].image, kExampleImage);
    EXPECT_EQ(tree_.Record(added)->keyText, "U1");

    // "Nowhere" is not listed: the last database, T1 (a switch tab: the English title).
    engine_->calls.clear();
    // Puts the branch M/S under T1 beforehand, so that the saved example has a parent node there
    // and can be looked up below.
    document_->AddCategoryNode(databases_[1], "M", "S", false);
    EXPECT_EQ(Save(0, "", "Nowhere", "作った"), "U2");
    EXPECT_EQ(engine_->calls.back(), "CreateExmData T1/M/S");
    EXPECT_EQ(document_->SelectedTitle(), 1);
    const TreeNode t1Sub = tree_.FindChild(tree_.FindChild(tree_.roots["T1"], "M"), "S");
    // Save passes "作った" as the Japanese title and "English" as the English one, so the node's text
    // shows which of the two the tab uses.
    EXPECT_EQ(tree_.nodes[tree_.Children(t1Sub).back()].text, "English");
}

TEST_F(BrowserEditTest, AnEngineErrorAnswersAnEmptyIdAndLeavesTheTree) {
    const auto before = tree_.nodes.size();
    // Any code but 0 counts as a failure. Both ways of saving are tried, over an example and as a
    // new one, and neither may touch the nodes, the record's id or the hints.
    engine_->saveCode = 7;
    EXPECT_EQ(Save(1, "B", "T0", "x"), "");
    EXPECT_EQ(Save(0, "", "T0", "x"), "");
    EXPECT_EQ(tree_.nodes.size(), before);
    EXPECT_EQ(tree_.Record(examples_["B"].first)->keyText, "B");
    EXPECT_THAT(view_->hints, IsEmpty());
}

TEST_F(BrowserEditTest, NewCategoriesFromTheEditorAreAddedOnce) {
    EXPECT_EQ(Callback()->CreateCategory(Bstr(u"T0").Get(), Bstr(u"M").Get(), Bstr(u"新").Get()), S_OK);
    EXPECT_EQ(Callback()->CreateCategory(Bstr(u"T0").Get(), Bstr(u"Z").Get(), Bstr(u"").Get()), S_OK);
    // Repeats the first call. T0 still has two children, M and Z, yet a third hint is sent,
    // because the existing node is shown again.
    EXPECT_EQ(Callback()->CreateCategory(Bstr(u"T0").Get(), Bstr(u"M").Get(), Bstr(u"新").Get()), S_OK);
    EXPECT_EQ(tree_.Children(tree_.roots["T0"]).size(), 2u);
    const TreeNode added = tree_.FindChild(main_, "新");
    ASSERT_NE(added, kNoTreeNode);
    EXPECT_EQ(tree_.nodes[added].image, kCategoryImage);
    EXPECT_EQ(tree_.Record(added)->kind, TreeItemKind::kSubCategory);
    EXPECT_EQ(tree_.Record(added)->parentCategory, "M");
    // Z came with an empty sub-category, so the record made for it is that of a main category.
    EXPECT_EQ(tree_.Record(tree_.FindChild(tree_.roots["T0"], "Z"))->kind, TreeItemKind::kMainCategory);
    EXPECT_EQ(view_->hints, (std::vector<int>{4, 4, 4}));
    // The call for Z came in between, so this holds because the repeated call went back to the
    // node it had already added.
    EXPECT_EQ(document_->Expanded().subCategory, added);
}

TEST_F(BrowserEditTest, MemosOfUserExamplesChangeTheirIdsAndTellTheEditor) {
    SelectExample("B");
    ExampleText text;
    // The whole example is read first because SaveMemo takes all of it. Changing just the memo
    // keeps the titles 乙 and Beta that are checked below.
    ASSERT_TRUE(document_->ReadExample("B", text));
    text.memo = "新しいメモ";
    ASSERT_TRUE(document_->SaveMemo(text));
    EXPECT_EQ(examples_["B"].second->keyText, "B+");
    EXPECT_THAT(editor_->calls, ElementsAre("SetModifiedID B|B+|新しいメモ"));
    // One entry for each place B is filed, each with the title its tab shows: Japanese on T0,
    // English on T1.
    EXPECT_THAT(document_->LastChange().locations,
                ElementsAre(CBookmarkObject("T0", "M", "S", "B+", "乙"), CBookmarkObject("T1", "K", "L", "B+", "Beta")));
    EXPECT_EQ(view_->hints, (std::vector<int>{21}));

    // Deleting the memo writes the example back at its first location.
    engine_->calls.clear();
    // The memo save renamed B to B+, so the deletion has to use the new id. It renames the example
    // once more, to B++.
    ASSERT_TRUE(document_->DeleteMemo("B+"));
    // The double logs id, location and memo, so the trailing space with nothing after it stands
    // for the emptied memo.
    EXPECT_THAT(engine_->calls, ::testing::Contains("UpdateExmData B+ T0/M/S "));
    EXPECT_EQ(examples_["B"].second->keyText, "B++");
    EXPECT_EQ(view_->hints, (std::vector<int>{21, 22}));
}

TEST_F(BrowserEditTest, DeletingTheMemoOfAnExampleFiledNowhereChangesNothing) {
    SelectExample("A");
    // Deleting a memo writes the example back at its first location. Lost has none, so the call
    // answers false before anything is written.
    EXPECT_FALSE(document_->DeleteMemo("Lost"));
    for (const std::string& call : engine_->calls) EXPECT_EQ(call.rfind("UpdateExmData", 0), std::string::npos);
    EXPECT_EQ(engine_->examples["Lost"].memo, "m");
    EXPECT_THAT(view_->hints, IsEmpty());
}

}  // namespace
}  // namespace mv::examples
