#pragma once
// The example browser's document: the one place that talks to the example
// engine and the example editor, keeps the records of the category trees and
// the selection, the search hits, the bookmarks and the memo list, and tells
// its views about changes. Everything runs on the main thread; the engine's
// search calls arrive there through the message loop.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "examples/browser/document/bookmark_file.h"
#include "examples/browser/document/browser_edit_callback.h"
#include "examples/browser/document/browser_hints.h"
#include "examples/browser/document/browser_search_callback.h"
#include "examples/browser/document/example_editor_helper.h"
#include "examples/browser/document/example_records.h"
#include "examples/browser/document/example_tree_model.h"
#include "examples/exmclient/exm_engine_helper.h"

namespace mv::examples {

// The main view's side of an interactive search.
class SearchProgressView {
public:
    // The interval at which the view wants NotifyCount.
    virtual LONG OnPreSearch(LONG count) = 0;
    virtual void OnNotifyCount(LONG progress) = 0;
    // The search flags are already clear.
    virtual void OnSearchDone(LONG finishType) = 0;

protected:
    ~SearchProgressView() = default;
};

// The change that notification 21 announces.
struct BrowserLastChange {
    std::string oldId;
    std::string newId;
    std::string memo;
    std::vector<CBookmarkObject> locations;
};

struct ExpandedPath {
    TreeNode mainCategory = kNoTreeNode;
    TreeNode subCategory = kNoTreeNode;
    TreeNode example = kNoTreeNode;
};

struct BrowserSelection {
    ExampleTreeItem* record = nullptr;
    ExampleTreeItem* tab = nullptr;
    ExampleTreeItem* mainCategory = nullptr;
    ExampleTreeItem* subCategory = nullptr;
    ExampleTreeItem* example = nullptr;
};

class CPiloExampleBrowserDoc final : private BrowserSearchHandler {
public:
    static constexpr std::chrono::milliseconds kMemoListWait{60000};

    CPiloExampleBrowserDoc();
    ~CPiloExampleBrowserDoc();
    CPiloExampleBrowserDoc(const CPiloExampleBrowserDoc&) = delete;
    CPiloExampleBrowserDoc& operator=(const CPiloExampleBrowserDoc&) = delete;

    void Subscribe(BrowserDocumentObserver* observer);
    void Unsubscribe(BrowserDocumentObserver* observer);
    void SetSearchView(SearchProgressView* view) { searchView_ = view; }

    // Document start: the engine initialised for the product type (1 the
    // school edition, anything else the business one), the callbacks made,
    // the view status and the bookmarks read.
    void Initialize(DWORD productType);
    // Document end: the engine terminated and released, the callbacks let go,
    // the editor asked to quit, the view status and the bookmarks written.
    void Close();

    CEWExmEngineHelper& EngineClient() { return engine_; }
    CPiloExampleEditorHelper& EditorClient() { return editor_; }
    IDispatch* SearchCallback() const { return searchCallback_.Get(); }
    IDispatch* EditCallback() const { return editCallback_.Get(); }
    void SetEditCallbackTarget(EditCallbackTarget* target);

    // The current database of the main view and the tree model its category
    // page shows; the edit operations work on them.
    void SetTreeModel(ExampleTreeModel* tree) { tree_ = tree; }
    void SetCurrentDatabase(ExampleTreeItem* database) { currentDatabase_ = database; }
    ExampleTreeItem* CurrentDatabase() const { return currentDatabase_; }
    // The database named `name` among `databases`, else the last; it becomes
    // current and SelectedTitle its index. Null when the list is empty.
    ExampleTreeItem* ChooseDatabase(const std::string& name, const std::vector<ExampleTreeItem*>& databases);

    // Edits through the example editor. `paneMemo` is the memo pane's text
    // when the frame has one.
    bool EditSelectedExample(const std::string* paneMemo = nullptr);
    bool CreateExample();
    bool SaveExample(bool overwrite, const std::string& id, const std::string& mainCategory,
                     const std::string& subCategory, const std::string& titleJ, const std::string& titleE,
                     const std::string& textJ, const std::string& textE, const std::string& memo, std::string& newId);
    bool AddCategoryNode(ExampleTreeItem* database, const std::string& mainCategory, const std::string& subCategory,
                         bool notify);
    bool SaveMemo(const ExampleText& text);
    bool DeleteMemo(const std::string& id);
    bool IsEditorBusy() { return editor_.IsDialog() != 0; }
    bool IsEditorDirty() { return editor_.IsDirty() != 0; }
    const BrowserLastChange& LastChange() const { return lastChange_; }
    const ExpandedPath& Expanded() const { return expanded_; }

    // Each appends records and answers the list's new length (0 on error).
    std::size_t LoadTabs(std::vector<ExampleTreeItem*>& list);
    std::size_t LoadMainCategories(const std::string& tab, std::vector<ExampleTreeItem*>& list);
    std::size_t LoadSubCategories(const std::string& tab, const std::string& mainCategory,
                                  std::vector<ExampleTreeItem*>& list);
    std::size_t LoadExamples(const std::string& tab, const std::string& mainCategory, const std::string& subCategory,
                             std::vector<ExampleTreeItem*>& list);
    bool ReadExample(const std::string& id, ExampleText& text);
    ExampleTreeItem* NewTreeRecord() { return pool_.New(); }
    const TreeRecordPool& RecordPool() const { return pool_; }

    void Select(ExampleTreeItem* record, ExampleTreeItem* tab, ExampleTreeItem* mainCategory,
                ExampleTreeItem* subCategory, ExampleTreeItem* example);
    const BrowserSelection& Selection() const { return selection_; }
    // Removes the selected category or example from the engine; true (the
    // view removes the node) only when the engine removed it, and only then
    // is the selection cleared and the editor told.
    bool DeleteSelection();
    bool RemoveCategoryAndTell(const std::string& tab, const std::string& mainCategory,
                               const std::string& subCategory);
    bool RemoveExampleAndTell(const std::string& tab, const std::string& id);

    LONG SelectedTab() const { return selectedTab_; }
    void SetSelectedTab(LONG value) { selectedTab_ = value; }
    LONG SelectedTitle() const { return selectedTitle_; }
    void SetSelectedTitle(LONG value) { selectedTitle_ = value; }

    // Bookmarks and the memo list.
    void AddBookmark();
    std::size_t BookmarkCount() const { return bookmarks_.size(); }
    const std::vector<CBookmarkObject>& Bookmarks() const { return bookmarks_; }
    std::vector<CBookmarkObject>& Bookmarks() { return bookmarks_; }
    std::size_t MemoCount() const { return memoCount_; }
    const std::vector<CBookmarkObject>& MemoList() const { return memoList_; }
    // The memo list window keeps the list in step with the memos it shows.
    std::vector<CBookmarkObject>& MemoList() { return memoList_; }
    void SetMemoCount(std::size_t count) { memoCount_ = count; }
    const std::string& BookmarkPath() const { return bookmarkPath_; }
    BookmarkLoad BookmarkFileState() const { return bookmarkLoad_; }

    // Searches.
    bool StartSearch(const std::string& query, const std::string& tab, bool contents, bool titles, bool memos,
                     bool matchCase);
    bool StopSearch();
    void BuildMemoList(const std::vector<ExampleTreeItem*>& tabs);
    void SetMemoListWait(std::chrono::milliseconds wait) { memoListWait_ = wait; }
    void ClearSearchHits() { hits_.clear(); }
    const std::vector<std::unique_ptr<ExampleData>>& SearchHits() const { return hits_; }
    bool IsSearching() const { return searching_; }
    bool IsMemoListSearch() const { return memoListSearch_; }

private:
    void Notify(const BrowserNotification& notification);
    // Fetches (and drops) the engine's text for a failure code.
    void DropErrorMessage(LONG code);
    bool EngineCall(LONG code);
    // The warning when the editor shows a dialog; true when it does.
    bool WarnWhenEditorBusy();
    // Starts or reaches the editor and hands it the engine and the callback.
    bool PrepareEditor();
    ExampleTreeItem* FindTab(const std::string& name) const;

    LONG OnPreSearch(LONG count) override;
    void OnNotifyCount(LONG progress) override;
    void OnDone(LONG finishType) override;
    void OnFoundData(const std::string& id, const std::string& titleJ, const std::string& titleE,
                     LONG dataType) override;

    CEWExmEngineHelper engine_;
    CPiloExampleEditorHelper editor_;
    ComPtr<BrowserSearchCallback> searchCallback_;
    ComPtr<BrowserEditCallback> editCallback_;
    EditCallbackTarget* editTarget_ = nullptr;
    ExampleTreeModel* tree_ = nullptr;
    ExampleTreeItem* currentDatabase_ = nullptr;
    ExpandedPath expanded_;
    BrowserLastChange lastChange_;
    std::vector<BrowserDocumentObserver*> observers_;
    SearchProgressView* searchView_ = nullptr;

    TreeRecordPool pool_;
    std::vector<ExampleTreeItem*> tabs_;
    BrowserSelection selection_;
    std::vector<std::unique_ptr<ExampleData>> hits_;
    bool searching_ = false;
    bool memoListSearch_ = false;
    std::chrono::milliseconds memoListWait_ = kMemoListWait;
    LONG selectedTab_ = 0;
    LONG selectedTitle_ = 0;

    std::string bookmarkPath_;
    BookmarkLoad bookmarkLoad_ = BookmarkLoad::kNoFile;
    std::vector<CBookmarkObject> bookmarks_;
    std::vector<CBookmarkObject> memoList_;
    std::size_t memoCount_ = 0;
};

}  // namespace mv::examples
