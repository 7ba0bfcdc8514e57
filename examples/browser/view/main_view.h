#pragma once
// The browser's navigation pane: a tab control with the category tab (a
// database selector over one lazily filled tree per database) and the
// phrase-search tab (a search field, its buttons and the hits). Whatever is
// selected becomes the document's selection; all data comes from the
// document.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "examples/browser/document/browser_document.h"
#include "clientbase/qt/window_utilities.h"
#include "examples/browser/view/category_tree_ctrl.h"
#include "examples/browser/view/example_list_dlg.h"
#include "examples/browser/view/history_combo_box.h"
#include "examples/browser/view/search_dialogs.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMimeData;
class QPushButton;
class QTabBar;

namespace mv::examples {

using ViewRect = client::ScreenRect;

// What became of a jump to a bookmark's or memo's example.
enum class ListJump { kFound, kKeep, kDelete };

class CMainView final : public QWidget,
                        public BrowserDocumentObserver,
                        public ExampleTreeModel,
                        public EditCallbackTarget,
                        public SearchProgressView {
public:
    static constexpr int kTreeCount = 8;
    static constexpr int kSearchTextLimit = 32;

    // Control ids.
    static constexpr int kIdButtonFirst = 1000;
    static constexpr int kIdTab = 1001;
    static constexpr int kIdButtonSecond = 1002;
    static constexpr int kIdSelector = 1003;
    static constexpr int kIdSearchField = 1004;
    static constexpr int kIdLabel = 1012;
    static constexpr int kIdResultList = 1014;
    static constexpr int kIdFirstTree = 3001;
    static constexpr int kIdDisplayBox = 1038;
    static constexpr const char* kFormFontFace = "ＭＳ Ｐゴシック";

    // Commands the frame routes here.
    static constexpr UINT kCommandChangeExample = 32772;
    static constexpr UINT kCommandCreateCategory = 32773;
    static constexpr UINT kCommandCreateExample = 32774;
    static constexpr UINT kCommandAddBookmark = 32807;
    static constexpr UINT kCommandReadAloud = 32900;
    static constexpr UINT kCommandClear = 57632;
    static constexpr UINT kCommandCopy = 57634;
    static constexpr UINT kCommandCut = 57635;
    static constexpr UINT kCommandPaste = 57637;
    static constexpr UINT kCommandSelectAll = 57642;
    static constexpr UINT kCommandUndo = 57643;
    // The category tab's editing commands for tool bars.
    static constexpr UINT kCommandDeleteItem = 32771;
    static constexpr UINT kCommandRecordCategory = 32813;
    static constexpr UINT kCommandRecordExample = 32814;
    static constexpr UINT kCommandPasteCategory = 32815;
    static constexpr UINT kCommandPasteExample = 32816;

    explicit CMainView(CPiloExampleBrowserDoc& document, QWidget* parent = nullptr);
    ~CMainView() override;

    void InitView(int width, int height);
    // Reads the databases, fills the current tree and shows the remembered tab.
    void LoadData();
    bool IsInitialized() const { return initialized_; }

    void ShowCategoryTab();
    void ShowSearchTab();
    // Shows the tree of database `index` (or none) and hands on its caret item.
    void ShowDatabaseTree(int index);
    void SelectDatabase(int index);
    void SelectItem(QTreeWidgetItem* item);
    void ExpandAll();
    void CollapseAll();
    void EnsureLoaded(const std::string& mainCategory, const std::string* subCategory);
    void RestoreSelectionPath();

    // Selects the entry's example, found by the texts of its location and
    // title; when it is gone, asks whether the list should drop the entry.
    ListJump JumpToListEntry(const CBookmarkObject& entry, bool memo);

    void AutoSearch(const std::string& text);
    // Searches `text` (none: the field's text) with the stored conditions.
    void StartPhraseSearch(const std::string* text);
    // The tree item of the hit's example, selected in its database's tree
    // with its branches open; null when the tree holds no such example.
    QTreeWidgetItem* LocateHitInTree(const ExampleData& hit);
    // Button "条件": the condition dialog by the result list's top-right corner.
    void ShowSearchConditions();
    // Commands 32808 and 32809: the list windows, the bookmarks' made at
    // their first showing.
    void ShowBookmarkList();
    void ShowMemoList();
    CExampleListDlg* BookmarkList() const { return bookmarkList_; }
    CExampleListDlg* MemoListWindow() const { return memoList_; }
    CSearchConditionDlg* ConditionDialog() const { return conditionDialog_; }
    CSearchProgressDlg* ProgressDialog() const { return progressDialog_; }

    // Category tab editing: copy records the selection for paste, cut
    // records and deletes it.
    void RecordSelection();
    void PasteRecorded();
    // Asks first; true when the item went.
    bool DeleteSelection();
    bool CanPaste() const;
    // What a record holds: the kind recorded (kDatabase: nothing) and its examples.
    TreeItemKind RecordedKind() const { return recorded_.kind; }
    const std::vector<ExampleData>& RecordedExamples() const { return recorded_.examples; }
    // Right click on an item of a tree or of the result list: the item is
    // selected, then the frame shows its menu at this point.
    void SetContextMenuHandler(std::function<void(const QPoint&)> handler) { contextMenu_ = std::move(handler); }

    // Drag and drop in the current tree. A drag carries the item's texts and
    // its reference; it goes to the clipboard too.
    void StartItemDrag(CCategoryTreeCtrl& tree);
    // Runs a drag with its data; tests record it here, an empty runner puts
    // back Qt's drag.
    using DragRunner = std::function<void(QMimeData*)>;
    void SetDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }
    // An accepted drop: the source copied below the target, and for a move
    // removed once every copy was saved.
    void DropDraggedItem(CCategoryTreeCtrl& tree, bool move);

    bool IsCommandEnabled(UINT command) const;
    void OnCommand(UINT command);
    std::vector<QWidget*> CollectFocusWindows() const;
    // The frame's copy commands: true and both texts when an example is selected.
    bool GetSelectedExampleTexts(std::string& japanese, std::string& english);

    // Controls, for the frame and the tests.
    QTabBar* TabControl() const { return tab_; }
    QLabel* Label() const { return label_; }
    QGroupBox* DisplayBox() const { return displayBox_; }
    QComboBox* DatabaseSelector() const { return selector_; }
    CHistoryComboBox* SearchField() const { return searchField_; }
    QPushButton* FirstButton() const { return first_; }
    QPushButton* SecondButton() const { return second_; }
    QListWidget* ResultList() const { return results_; }
    CCategoryTreeCtrl* Tree(int index) const { return trees_[static_cast<std::size_t>(index)]; }
    CCategoryTreeCtrl* CurrentTree() const;
    const std::vector<ExampleTreeItem*>& Databases() const { return databases_; }
    // The tab control's display area.
    ViewRect DisplayArea() const;
    static ViewRect RectOf(const QWidget* widget);

    // BrowserDocumentObserver
    void OnDocumentHint(const BrowserNotification& notification) override;
    // ExampleTreeModel, on the trees of the databases.
    TreeNode Root(const ExampleTreeItem& database) override;
    TreeNode FindChild(TreeNode parent, const std::string& text) override;
    std::vector<TreeNode> Children(TreeNode parent) override;
    TreeNode AddNode(TreeNode parent, const std::string& text, int image) override;
    void SetNodeText(TreeNode node, const std::string& text) override;
    void SetRecord(TreeNode node, ExampleTreeItem* record) override;
    ExampleTreeItem* Record(TreeNode node) override;
    // EditCallbackTarget
    std::string SaveData(bool overwrite, const std::string& id, const std::string& database,
                         const std::string& mainCategory, const std::string& subCategory, const std::string& titleJ,
                         const std::string& titleE, const std::string& textJ, const std::string& textE,
                         const std::string& memo) override;
    // 32773: the name box (template 138) for a main category under the
    // selected database or a subcategory under the selected main category,
    // then the category made and selected.
    void CreateCategoryFromSelection();
    // Asks a category name: (caption id, prompt id) -> the name, or none.
    using CategoryNameAsker = std::function<std::optional<std::string>(UINT, UINT)>;
    // Tests answer the name box here; an empty asker puts back the box.
    void SetCategoryNameAsker(CategoryNameAsker asker) { askName_ = std::move(asker); }
    void CreateCategory(const std::string& database, const std::string& mainCategory,
                        const std::string& subCategory) override;
    // SearchProgressView
    LONG OnPreSearch(LONG count) override;
    void OnNotifyCount(LONG progress) override;
    void OnSearchDone(LONG finishType) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The selection recorded by copy or cut.
    struct RecordedItems {
        TreeItemKind kind = TreeItemKind::kDatabase;
        int database = -1;
        // The record of the recorded item's parent: no paste goes back there.
        const ExampleTreeItem* parent = nullptr;
        // Every category of the record (main, sub; sub empty for a main
        // category alone), so that empty ones are pasted too.
        std::vector<std::pair<std::string, std::string>> categories;
        std::vector<ExampleData> examples;
    };

    CategoryNameAsker askName_;
    std::function<void(const QPoint&)> contextMenu_;
    RecordedItems recorded_;
    DragRunner dragRunner_;
    // The examples a drop copies: the source's own, or every one of a
    // subcategory, in tree order.
    std::vector<const ExampleTreeItem*> CollectDragItems(CCategoryTreeCtrl& tree, QTreeWidgetItem* source);
    // True when the copy and every example in it were saved.
    bool DropItems(CCategoryTreeCtrl& tree, QTreeWidgetItem* source, QTreeWidgetItem* target,
                   const std::vector<const ExampleTreeItem*>& examples);
    void RemoveDragSource(CCategoryTreeCtrl& tree, QTreeWidgetItem* source);
    bool IsEditCommandEnabled(UINT command, const ExampleTreeItem* selected) const;
    void RecordCategory(CCategoryTreeCtrl& tree, QTreeWidgetItem* subItem);
    void RecordExample(QTreeWidgetItem* example);
    // Finds and loads the named main category and subcategory of the current
    // tree; the deepest item found, else null.
    QTreeWidgetItem* LoadPath(const std::string& mainCategory, const std::string* subCategory);
    bool PasteExample(const ExampleData& example, const std::string& mainCategory, const std::string& subCategory);
    void LayOut(int width, int height);
    // The document's tab, the tab control and the texts of the label and buttons.
    void SwitchTab(int index, const QString& label, const QString& first, const QString& second);
    void FillDatabaseTree(CCategoryTreeCtrl& tree, ExampleTreeItem& database);
    void LoadSubcategories(CCategoryTreeCtrl& tree, QTreeWidgetItem* item);
    void LoadExamples(CCategoryTreeCtrl& tree, QTreeWidgetItem* item);
    void LoadItem(CCategoryTreeCtrl& tree, QTreeWidgetItem* item);
    void OnItemExpanded(CCategoryTreeCtrl& tree, QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    void UpdateToolTips();
    void UpdateSearchButton();
    void AddSearchHit(const ExampleData& hit);
    void OnResultSelectionChanged();
    CExampleListDlg* MakeListWindow(std::vector<CBookmarkObject>& entries, ExampleListKind kind, const char* caption);
    LONG DatabaseType(const std::string& name) const;
    // The database's index by name, else the last; -1 when there is none.
    int ChooseDatabase(const std::string& name);
    QTreeWidgetItem* SelectedItem() const;
    bool ResultListFocused() const;
    CCategoryTreeCtrl* TreeOf(QTreeWidgetItem* item) const;

    CPiloExampleBrowserDoc& document_;
    QTabBar* tab_;
    QFrame* pane_;
    // Hidden, sized to the tab's display area.
    QGroupBox* displayBox_;
    QLabel* label_;
    QComboBox* selector_;
    CHistoryComboBox* searchField_;
    QPushButton* first_;
    QPushButton* second_;
    QListWidget* results_;
    std::array<CCategoryTreeCtrl*, kTreeCount> trees_{};
    std::vector<ExampleTreeItem*> databases_;
    bool initialized_ = false;
    bool expandingAll_ = false;
    DWORD historyMaximum_ = 0;
    CSearchConditionDlg* conditionDialog_ = nullptr;
    CSearchProgressDlg* progressDialog_ = nullptr;
    CExampleListDlg* bookmarkList_ = nullptr;
    CExampleListDlg* memoList_ = nullptr;
};

}  // namespace mv::examples
