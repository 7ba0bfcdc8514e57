/*
 * Runs the browser's main pane: a category tab with one tree per database and a search tab with a
 * list of hits, both feeding one selection in the document. Tree branches are loaded when they are
 * expanded or when a lookup walks into them, and hits and list entries are found in the trees by
 * their text. The document keeps the selected tab, database and record, and calls back through
 * hints, the tree functions and the search functions. InitView creates the trees and must run
 * before LoadData, which enables the commands as its last step.
 */
#include "examples/browser/view/main_view.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTabBar>

#include "examples/applet/applet_reporter.h"
#include "examples/applet/qt/category_images.h"
#include "examples/applet/qt/category_name_dialog.h"
#include "examples/browser/view/browser_strings.h"
#include "examples/browser/view/category_tree_drop_target.h"
#include "examples/browser/view/search_config.h"
#include "examples/browser/view/wait_cursor.h"

namespace mv::examples {

namespace {

// Role under which a result row keeps the address of its hit, as a quintptr.
constexpr int kHitRole = Qt::UserRole;

void Name(QWidget* widget, int id) { widget->setObjectName(QString::number(id)); }

// In a narrow window the computed sizes can fall below zero; a width of -12 becomes 0.
void Place(QWidget* widget, int x, int y, int width, int height) {
    widget->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
}

// A null record counts as no user data. The answer chooses the item's image and decides whether it
// may be cut or deleted.
bool IsUserData(const ExampleTreeItem* record) { return record && record->dataType == 1; }

}  // namespace

// The document is kept by reference and still used in the destructor, so it must outlive the view.
CMainView::CMainView(CPiloExampleBrowserDoc& document, QWidget* parent)
    : QWidget(parent),
      document_(document),
      tab_(new QTabBar(this)),
      pane_(new QFrame(this)),
      displayBox_(new QGroupBox(this)),
      label_(new QLabel(this)),
      selector_(new QComboBox(this)),
      searchField_(new CHistoryComboBox(this)),
      first_(new QPushButton(this)),
      second_(new QPushButton(this)),
      results_(new QListWidget(this)) {
    // The form's font, 9 points; the controls take it from the view.
    setFont(QFont(QString::fromUtf8(kFormFontFace), 9));
    Name(tab_, kIdTab);
    Name(displayBox_, kIdDisplayBox);
    displayBox_->hide();
    Name(label_, kIdLabel);
    Name(selector_, kIdSelector);
    Name(searchField_, kIdSearchField);
    Name(first_, kIdButtonFirst);
    Name(second_, kIdButtonSecond);
    Name(results_, kIdResultList);
    pane_->setFrameShape(QFrame::StyledPanel);
    // The pane is a sibling of the controls laid out on it, so it goes to the bottom and cannot
    // cover them.
    pane_->lower();
    tab_->setDrawBase(false);
    searchField_->SetOnEnter([this] {
        // Queued so that the key event has returned before the search changes the combo box's own
        // list and text.
        QMetaObject::invokeMethod(this, [this] { StartPhraseSearch(nullptr); }, Qt::QueuedConnection);
    });
    searchField_->hide();
    results_->hide();
    results_->setIconSize(QSize(16, 15));
    results_->setSelectionMode(QAbstractItemView::SingleSelection);

    // Reached when the user changes the tab, and when InitView adds the first one, at which point
    // no database is loaded. SwitchTab blocks the signal, so the functions called here do not
    // start themselves again.
    connect(tab_, &QTabBar::currentChanged, this, [this](int index) {
        if (index == 0) ShowCategoryTab();
        if (index == 1) ShowSearchTab();
    });
    // activated is emitted for the user's choice only, so the setCurrentIndex calls in this class
    // do not come back here.
    connect(selector_, &QComboBox::activated, this, [this](int index) { SelectDatabase(index); });
    connect(searchField_, &QComboBox::editTextChanged, this, [this] { UpdateSearchButton(); });
    // Both tabs share the two buttons: expand and collapse on the category tab, search and
    // conditions on the search tab.
    connect(first_, &QPushButton::clicked, this, [this] {
        if (document_.SelectedTab() == 0) {
            ExpandAll();
        } else {
            document_.Select(nullptr, nullptr, nullptr, nullptr, nullptr);
            StartPhraseSearch(nullptr);
        }
    });
    connect(results_, &QListWidget::itemSelectionChanged, this, [this] { OnResultSelectionChanged(); });
    results_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(results_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // The menu's commands act on the document's selection, so the item under the pointer is
        // selected first; on empty space no menu opens.
        QListWidgetItem* item = results_->itemAt(point);
        if (!item) return;
        results_->setCurrentItem(item);
        if (contextMenu_) contextMenu_(results_->viewport()->mapToGlobal(point));
    });
    connect(second_, &QPushButton::clicked, this, [this] {
        if (document_.SelectedTab() == 0)
            CollapseAll();
        else
            ShowSearchConditions();
    });

    // The destructor takes these four registrations back, so that the document keeps no pointer to
    // a destroyed view.
    document_.Subscribe(this);
    document_.SetTreeModel(this);
    document_.SetSearchView(this);
    document_.SetEditCallbackTarget(this);
}

CMainView::~CMainView() {
    // The first tree exists only after InitView, which also loads the history. Without this test a
    // view that was never set up would overwrite the saved history with an empty one.
    if (trees_[0]) SaveSearchHistory(searchField_->GetHistory());
    document_.SetEditCallbackTarget(nullptr);
    document_.SetSearchView(nullptr);
    document_.SetTreeModel(nullptr);
    document_.Unsubscribe(this);
}

// Creates the full set of trees, hidden, before it is known how many databases there are. The
// layout comes last, because resizeEvent does nothing until the first tree exists.
void CMainView::InitView(int width, int height) {
    tab_->addTab(QStringLiteral("カテゴリ検索"));
    tab_->addTab(QStringLiteral("語句検索"));
    selector_->clear();
    for (int i = 0; i < kTreeCount; ++i) {
        auto* tree = new CCategoryTreeCtrl(kIdFirstTree + i, this);
        tree->hide();
        trees_[static_cast<std::size_t>(i)] = tree;
        connect(tree, &QTreeWidget::itemExpanded, this,
                [this, tree](QTreeWidgetItem* item) { OnItemExpanded(*tree, item); });
        connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnItemCollapsed(item); });
        // While all branches are opened or closed the flag holds this back, and ExpandAll and
        // CollapseAll report one selection at the end. A change in a tree other than the current
        // one must not alter the document's selection.
        connect(tree, &QTreeWidget::currentItemChanged, this, [this, tree](QTreeWidgetItem* item) {
            if (!expandingAll_ && tree == CurrentTree()) SelectItem(item);
        });
        tree->SetOnDragStart([this, tree] { StartItemDrag(*tree); });
        tree->SetOnDrop([this, tree](DropEffect effect) { DropDraggedItem(*tree, effect == DropEffect::kMove); });
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& point) {
            QTreeWidgetItem* item = tree->itemAt(point);
            if (!item) return;
            tree->setCurrentItem(item);
            if (contextMenu_) contextMenu_(tree->viewport()->mapToGlobal(point));
        });
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            // A double-click opens the editor for examples only; on a category the tree's own
            // expanding and collapsing is all that happens.
            const ExampleTreeItem* record = CCategoryTreeCtrl::Record(item);
            if (record && record->kind == TreeItemKind::kExample) document_.EditSelectedExample();
        });
    }
    searchField_->SetHistory(LoadSearchHistory(historyMaximum_));
    searchField_->lineEdit()->setMaxLength(kSearchTextLimit);
    LayOut(width, height);
}

// The order matters: the databases are needed for the memo list and the selector, the selector for
// choosing the database, and the memo list for its window.
void CMainView::LoadData() {
    // Nothing may be chosen while the lists are incomplete. The two buttons are enabled again by
    // the function that shows the tab.
    for (QWidget* control : std::initializer_list<QWidget*>{tab_, selector_, first_, second_})
        control->setEnabled(false);
    std::vector<ExampleTreeItem*> all;
    document_.LoadTabs(all);
    // There are eight trees: the databases past them are left out, so that
    // every tree index stays in range.
    databases_.assign(all.begin(), all.begin() + std::min<std::ptrdiff_t>(all.size(), kTreeCount));
    {
        WaitCursor wait;
        document_.BuildMemoList(databases_);
    }
    tab_->setEnabled(true);
    selector_->setEnabled(true);
    for (const ExampleTreeItem* database : databases_) selector_->addItem(QString::fromStdString(database->keyText));
    const int current = document_.SelectedTitle();
    // The document's index may not fit the databases present: with three of them, 3 or -1 selects
    // nothing.
    if (current >= 0 && current < static_cast<int>(databases_.size())) {
        selector_->setCurrentIndex(current);
        SelectDatabase(current);
    }
    // The tab's function is called directly and the signal blocked, because setCurrentIndex emits
    // nothing when the tab is already current and would otherwise make the function run twice.
    const QSignalBlocker block(tab_);
    if (document_.SelectedTab() == 0) {
        tab_->setCurrentIndex(0);
        ShowCategoryTab();
    } else if (document_.SelectedTab() == 1) {
        tab_->setCurrentIndex(1);
        ShowSearchTab();
    }
    UpdateToolTips();
    // The window lists its entries when it is constructed, so the memo list must be complete by
    // now. It keeps a reference to the document's vector.
    memoList_ = MakeListWindow(document_.MemoList(), ExampleListKind::kMemos, "メモ一覧");
    initialized_ = true;
}

CExampleListDlg* CMainView::MakeListWindow(std::vector<CBookmarkObject>& entries, ExampleListKind kind,
                                           const char* caption) {
    auto* window = new CExampleListDlg(this, entries, kind, QString::fromUtf8(caption));
    const bool memo = kind == ExampleListKind::kMemos;
    // When the entry's example is not found and the user agrees, the entry leaves the list. The
    // argument false keeps that from calling the memo deletion set below.
    window->SetOnJump([this, window, memo] {
        if (JumpToListEntry(window->ChosenEntry(), memo) == ListJump::kDelete) window->DeleteSelectedEntry(false);
    });
    // Used for the delete button only; the example's id comes from the copy the window made before
    // calling.
    if (memo) window->SetOnDeleteMemo([this, window] { document_.DeleteMemo(window->ChosenEntry().ID()); });
    return window;
}

// The window is made at the first request. Bookmarks added before that are not lost, since it
// reads the document's whole list when it is created.
void CMainView::ShowBookmarkList() {
    if (!bookmarkList_)
        bookmarkList_ = MakeListWindow(document_.Bookmarks(), ExampleListKind::kBookmarks, "しおり一覧");
    bookmarkList_->show();
    bookmarkList_->raise();
}

void CMainView::ShowMemoList() {
    if (!memoList_) return;
    memoList_->show();
    memoList_->raise();
}

// Null before InitView, and when the document's index matches no loaded database; callers must
// test for it.
CCategoryTreeCtrl* CMainView::CurrentTree() const {
    const int index = document_.SelectedTitle();
    if (index < 0 || index >= static_cast<int>(databases_.size()) || !trees_[0]) return nullptr;
    return trees_[static_cast<std::size_t>(index)];
}

// The document learns the tab first, because the functions the callers run next, for the trees,
// the search button and the tool tips, read it from there.
void CMainView::SwitchTab(int index, const QString& label, const QString& first, const QString& second) {
    document_.SetSelectedTab(index);
    {
        const QSignalBlocker block(tab_);
        tab_->setCurrentIndex(index);
    }
    label_->setText(label);
    first_->setText(first);
    second_->setText(second);
}

void CMainView::ShowCategoryTab() {
    SwitchTab(0, QStringLiteral("データベース"), QStringLiteral("＋"), QStringLiteral("－"));
    for (QWidget* control : std::initializer_list<QWidget*>{first_, second_, selector_}) {
        control->show();
        control->setEnabled(true);
    }
    searchField_->hide();
    results_->hide();
    if (conditionDialog_) conditionDialog_->hide();
    const int current = document_.SelectedTitle();
    // The trees were hidden on the search tab; SelectDatabase shows the right one and makes its
    // current item the selection again.
    if (current >= 0 && current < static_cast<int>(databases_.size())) {
        selector_->setCurrentIndex(current);
        SelectDatabase(current);
    }
    UpdateToolTips();
}

void CMainView::ShowSearchTab() {
    SwitchTab(1, QStringLiteral("検索文字列"), QStringLiteral("検索"), QStringLiteral("条件"));
    for (QWidget* control : std::initializer_list<QWidget*>{searchField_, first_, second_, results_}) control->show();
    second_->setEnabled(true);
    selector_->hide();
    // No tree has the index -1, so all of them are hidden and the document's selection is cleared.
    ShowDatabaseTree(-1);
    UpdateSearchButton();
    UpdateToolTips();
    // If a hit is still selected in the list, it becomes the document's selection again after the
    // clearing above.
    OnResultSelectionChanged();
}

// A tree is visible only on the category tab. On the search tab all stay hidden even when a hit's
// database is chosen, but the tree's current item is still passed to the document.
void CMainView::ShowDatabaseTree(int index) {
    for (int i = 0; i < kTreeCount; ++i)
        if (trees_[static_cast<std::size_t>(i)])
            trees_[static_cast<std::size_t>(i)]->setVisible(document_.SelectedTab() == 0 && i == index);
    CCategoryTreeCtrl* tree = index >= 0 && index < kTreeCount ? trees_[static_cast<std::size_t>(index)] : nullptr;
    SelectItem(tree ? tree->currentItem() : nullptr);
}

void CMainView::SelectDatabase(int index) {
    if (index < 0 || index >= static_cast<int>(databases_.size())) return;
    ExampleTreeItem* database = databases_[static_cast<std::size_t>(index)];
    // Set before the tree is filled: filling sets a current item, and the handler passes that on
    // only for the tree CurrentTree finds by this index.
    document_.SetSelectedTitle(index);
    document_.SetCurrentDatabase(database);
    selector_->setCurrentIndex(index);
    CCategoryTreeCtrl& tree = *trees_[static_cast<std::size_t>(index)];
    // A tree has no root until it is filled, so a database is read when it is first chosen and not
    // again.
    if (!tree.Root()) FillDatabaseTree(tree, *database);
    ShowDatabaseTree(index);
}

void CMainView::FillDatabaseTree(CCategoryTreeCtrl& tree, ExampleTreeItem& database) {
    WaitCursor wait;
    tree.setUpdatesEnabled(false);
    QTreeWidgetItem* root = tree.AddItem(nullptr, database.keyText, 3, &database);
    std::vector<ExampleTreeItem*> mainCategories;
    document_.LoadMainCategories(database.keyText, mainCategories);
    for (ExampleTreeItem* record : mainCategories) {
        QTreeWidgetItem* item = tree.AddItem(root, record->keyText, IsUserData(record) ? 4 : 0, record);
        // A category without children could not be expanded, so a placeholder stands in until
        // LoadItem reads the real ones.
        tree.AddPlaceholder(item);
    }
    // Set before expanding: OnItemExpanded calls LoadItem, which returns at once for a loaded
    // record.
    database.loaded = true;
    tree.setCurrentItem(root);
    tree.scrollToItem(root);
    tree.expandItem(root);
    // A root without children never reports its expansion.
    if (root->childCount() == 0) CCategoryTreeCtrl::SetImage(root, 7);
    tree.setUpdatesEnabled(true);
}

// The item must carry a record, which LoadItem has checked. The root's text serves as the database
// name for the query, and each new sub category gets a placeholder of its own.
void CMainView::LoadSubcategories(CCategoryTreeCtrl& tree, QTreeWidgetItem* item) {
    ExampleTreeItem* category = CCategoryTreeCtrl::Record(item);
    const std::string database = CCategoryTreeCtrl::Text(tree.Root());
    tree.RemovePlaceholder(item);
    std::vector<ExampleTreeItem*> subCategories;
    document_.LoadSubCategories(database, category->keyText, subCategories);
    for (ExampleTreeItem* record : subCategories) {
        QTreeWidgetItem* child = tree.AddItem(item, record->keyText, IsUserData(record) ? 4 : 0, record);
        tree.AddPlaceholder(child);
    }
    category->loaded = true;
}

void CMainView::LoadExamples(CCategoryTreeCtrl& tree, QTreeWidgetItem* item) {
    ExampleTreeItem* subCategory = CCategoryTreeCtrl::Record(item);
    const std::string database = CCategoryTreeCtrl::Text(tree.Root());
    const LONG type = DatabaseType(database);
    tree.RemovePlaceholder(item);
    std::vector<ExampleTreeItem*> examples;
    document_.LoadExamples(database, subCategory->parentCategory, subCategory->keyText, examples);
    for (ExampleTreeItem* record : examples) {
        // The examples take over their database's type, which the next line also uses to choose
        // the title.
        record->databaseType = type;
        // Type 0 shows the Japanese title, another type the English one. Lookups by text compare
        // with what is shown here.
        tree.AddItem(item, type != 0 ? record->titleE : record->titleJ, IsUserData(record) ? 6 : 2, record);
    }
    subCategory->loaded = true;
}

// Loads one level and only once: a main category gets its sub categories, a sub category its
// examples. Code that walks the children calls this first, or it would meet the placeholder
// instead.
void CMainView::LoadItem(CCategoryTreeCtrl& tree, QTreeWidgetItem* item) {
    const ExampleTreeItem* record = CCategoryTreeCtrl::Record(item);
    if (!record || record->loaded) return;
    WaitCursor wait;
    if (record->kind == TreeItemKind::kMainCategory) LoadSubcategories(tree, item);
    if (record->kind == TreeItemKind::kSubCategory) LoadExamples(tree, item);
}

void CMainView::OnItemExpanded(CCategoryTreeCtrl& tree, QTreeWidgetItem* item) {
    const ExampleTreeItem* record = CCategoryTreeCtrl::Record(item);
    if (!record) return;
    LoadItem(tree, item);
    CCategoryTreeCtrl::SetImage(item, CCategoryTreeCtrl::OpenImage(*record));
    // An item opened by the user becomes the current one; during ExpandAll the caret stays where
    // it was.
    if (!expandingAll_) tree.setCurrentItem(item);
}

void CMainView::OnItemCollapsed(QTreeWidgetItem* item) {
    const ExampleTreeItem* record = CCategoryTreeCtrl::Record(item);
    if (!record) return;
    CCategoryTreeCtrl::SetImage(item, CCategoryTreeCtrl::ClosedImage(*record));
    if (!expandingAll_) item->treeWidget()->setCurrentItem(item);
}

void CMainView::SelectItem(QTreeWidgetItem* item) {
    ExampleTreeItem* record = CCategoryTreeCtrl::Record(item);
    // An item without a record, such as a placeholder, clears the selection instead of leaving the
    // old one.
    if (!record) {
        document_.Select(nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The item and its ancestors, from the item upwards.
    std::array<ExampleTreeItem*, 4> line{};
    QTreeWidgetItem* at = item;
    // The kind gives the depth, and each parent fills the slot before. For a kind of 3 the item
    // goes to line[2], its parent to line[1], the grandparent to line[0], and line[3] stays null.
    for (int level = static_cast<int>(record->kind) - 1; level >= 0 && at; --level, at = at->parent())
        line[static_cast<std::size_t>(level)] = CCategoryTreeCtrl::Record(at);
    document_.Select(record, line[0], line[1], line[2], line[3]);
}

void CMainView::ExpandAll() {
    CCategoryTreeCtrl* tree = CurrentTree();
    if (!tree || !tree->Root()) return;
    QTreeWidgetItem* root = tree->Root();
    // Holds back the selection that each expansion would otherwise cause; SelectItem at the end
    // reports it once.
    expandingAll_ = true;
    tree->setUpdatesEnabled(false);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* mainItem = root->child(i);
        // Loaded before the inner loop reads childCount, so that the loop runs over the real sub
        // categories.
        LoadItem(*tree, mainItem);
        mainItem->setExpanded(true);
        for (int j = 0; j < mainItem->childCount(); ++j) {
            QTreeWidgetItem* subItem = mainItem->child(j);
            LoadItem(*tree, subItem);
            subItem->setExpanded(true);
        }
    }
    root->setExpanded(true);
    // The user's current item is kept; only a tree without one falls back to the root.
    QTreeWidgetItem* caret = tree->currentItem() ? tree->currentItem() : root;
    tree->setCurrentItem(caret);
    tree->scrollToItem(caret);
    tree->setUpdatesEnabled(true);
    expandingAll_ = false;
    // The handler ignored the changes while the flag was set, so the document is told here.
    SelectItem(caret);
}

// Closes the sub categories before their main categories and leaves the root as it is. The
// selection goes to the root, since the former current item may now be inside a closed branch.
void CMainView::CollapseAll() {
    CCategoryTreeCtrl* tree = CurrentTree();
    if (!tree || !tree->Root()) return;
    QTreeWidgetItem* root = tree->Root();
    expandingAll_ = true;
    tree->setUpdatesEnabled(false);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* mainItem = root->child(i);
        for (int j = 0; j < mainItem->childCount(); ++j) mainItem->child(j)->setExpanded(false);
        mainItem->setExpanded(false);
    }
    tree->setCurrentItem(root);
    tree->scrollToItem(root);
    tree->setUpdatesEnabled(true);
    expandingAll_ = false;
    SelectItem(root);
}

// Loads a main category not loaded yet and then the named sub category in it, without expanding
// either; a null subCategory stops after the first level. It works on the current tree, so callers
// choose the database first.
void CMainView::EnsureLoaded(const std::string& mainCategory, const std::string* subCategory) {
    CCategoryTreeCtrl* tree = CurrentTree();
    if (!tree || !tree->Root()) return;
    QTreeWidgetItem* root = tree->Root();
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* mainItem = root->child(i);
        const ExampleTreeItem* record = CCategoryTreeCtrl::Record(mainItem);
        if (!record || record->loaded || CCategoryTreeCtrl::Text(mainItem) != mainCategory) continue;
        LoadItem(*tree, mainItem);
        if (!subCategory) return;
        for (int j = 0; j < mainItem->childCount(); ++j) {
            if (CCategoryTreeCtrl::Text(mainItem->child(j)) != *subCategory) continue;
            LoadItem(*tree, mainItem->child(j));
            return;
        }
        return;
    }
}

void CMainView::RestoreSelectionPath() {
    CCategoryTreeCtrl* tree = CurrentTree();
    if (!tree || !tree->Root()) return;
    const ExpandedPath& path = document_.Expanded();
    QTreeWidgetItem* deepest = tree->Root();
    // Goes down as far as the document's path reaches: with no main category the root is chosen,
    // with no sub category the main category. Expanding also loads the children through
    // OnItemExpanded.
    for (TreeNode node : {path.mainCategory, path.subCategory}) {
        if (node == kNoTreeNode) break;
        deepest = CCategoryTreeCtrl::Item(node);
        deepest->setExpanded(true);
    }
    // The example counts only below a known sub category.
    if (path.example != kNoTreeNode && path.subCategory != kNoTreeNode) deepest = CCategoryTreeCtrl::Item(path.example);
    tree->update();
    tree->setCurrentItem(deepest);
    tree->scrollToItem(deepest);
    // Called directly, because setCurrentItem emits nothing if the item is already the current
    // one.
    SelectItem(deepest);
}

// Shows the entry's database and then matches main category, sub category and title by their text,
// loading each level before looking into it. If one level has no match, the user is asked whether
// the entry should go.
ListJump CMainView::JumpToListEntry(const CBookmarkObject& entry, bool memo) {
    ShowCategoryTab();
    // The stored name needs to match only the beginning of a selector text, so "AB" also finds
    // "ABC"; the first match counts.
    const int index = selector_->findText(QString::fromStdString(entry.Tab()), Qt::MatchStartsWith);
    if (index >= 0) SelectDatabase(index);
    CCategoryTreeCtrl* tree = index >= 0 ? CurrentTree() : nullptr;
    QTreeWidgetItem* root = tree ? tree->Root() : nullptr;
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* mainItem = root->child(i);
        if (CCategoryTreeCtrl::Text(mainItem) != entry.MainCategory()) continue;
        LoadItem(*tree, mainItem);
        for (int j = 0; j < mainItem->childCount(); ++j) {
            QTreeWidgetItem* subItem = mainItem->child(j);
            if (CCategoryTreeCtrl::Text(subItem) != entry.SubCategory()) continue;
            LoadItem(*tree, subItem);
            for (int k = 0; k < subItem->childCount(); ++k) {
                QTreeWidgetItem* example = subItem->child(k);
                if (CCategoryTreeCtrl::Text(example) != entry.Title()) continue;
                // Branches are opened only once the title is found. Opening makes the branch the
                // current item, so the example is made current after both.
                mainItem->setExpanded(true);
                subItem->setExpanded(true);
                tree->setCurrentItem(example);
                tree->scrollToItem(example);
                SelectItem(example);
                return ListJump::kFound;
            }
        }
    }
    // Reached when nothing matched. The message differs for memos and bookmarks; only Yes tells
    // the caller to delete the entry.
    const int answer = applet::ShowAppletMessage(BrowserString(memo ? 10009 : 10008).toStdString(),
                                                 BrowserString(145).toStdString(),
                                                 applet::MB_YESNO | applet::MB_ICONQUESTION);
    return answer == applet::IDYES ? ListJump::kDelete : ListJump::kKeep;
}

void CMainView::AutoSearch(const std::string& text) {
    // Cut to the field's limit, so that the text searched for is the same as the text shown.
    const QString query = QString::fromStdString(text).left(kSearchTextLimit);
    ShowSearchTab();
    // Clears what ShowSearchTab may have selected from the earlier hits.
    document_.Select(nullptr, nullptr, nullptr, nullptr, nullptr);
    searchField_->lineEdit()->setMaxLength(kSearchTextLimit);
    searchField_->setEditText(query);
    const std::string search = query.toStdString();
    StartPhraseSearch(&search);
}

// Null means the text in the field. An empty query changes nothing: neither the history nor the
// earlier hits.
void CMainView::StartPhraseSearch(const std::string* text) {
    const std::string query = text ? *text : searchField_->currentText().toStdString();
    if (query.empty()) return;
    searchField_->AddToHistory(historyMaximum_, query);
    // The rows hold addresses of the document's hits, so they must go before the document drops
    // the hits.
    results_->clear();
    document_.ClearSearchHits();
    const SearchConditions conditions = ReadSearchConditions();
    // A stored target past the database list searches them all, as the
    // condition dialog then shows.
    std::string target;
    // The stored target counts from 1: 2 means databases_[1], while 0 leaves the name empty for a
    // search in all databases.
    if (conditions.target != 0 && conditions.target <= databases_.size())
        target = databases_[conditions.target - 1]->keyText;
    // Progress and hits come back through OnPreSearch, OnNotifyCount, AddSearchHit and
    // OnSearchDone.
    document_.StartSearch(query, target, conditions.content != 0, conditions.title != 0, conditions.memo != 0,
                          conditions.matchCase != 0);
}

// Finds the tree item for a hit, loading the levels on its way, and makes it the tree's current
// item; telling the document is left to the caller. It also changes the chosen database, even
// while the search tab is shown. Null if a level has no match.
QTreeWidgetItem* CMainView::LocateHitInTree(const ExampleData& hit) {
    for (std::size_t i = 0; i < databases_.size(); ++i) {
        if (databases_[i]->keyText != hit.database) continue;
        SelectDatabase(static_cast<int>(i));
        CCategoryTreeCtrl& tree = *trees_[i];
        QTreeWidgetItem* root = tree.Root();
        for (int m = 0; root && m < root->childCount(); ++m) {
            QTreeWidgetItem* mainItem = root->child(m);
            if (CCategoryTreeCtrl::Text(mainItem) != hit.mainCategory) continue;
            LoadItem(tree, mainItem);
            for (int n = 0; n < mainItem->childCount(); ++n) {
                QTreeWidgetItem* subItem = mainItem->child(n);
                if (CCategoryTreeCtrl::Text(subItem) != hit.subCategory) continue;
                LoadItem(tree, subItem);
                for (int k = 0; k < subItem->childCount(); ++k) {
                    QTreeWidgetItem* example = subItem->child(k);
                    const std::string title = CCategoryTreeCtrl::Text(example);
                    // The tree shows one of the two titles, depending on the database's type, so
                    // either may match. Of two examples with the same title the first is taken.
                    if (title != hit.titleJ && title != hit.titleE) continue;
                    mainItem->setExpanded(true);
                    subItem->setExpanded(true);
                    tree.setCurrentItem(example);
                    tree.scrollToItem(example);
                    return example;
                }
            }
        }
    }
    return nullptr;
}

void CMainView::OnResultSelectionChanged() {
    const QList<QListWidgetItem*> selected = results_->selectedItems();
    if (selected.isEmpty()) {
        SelectItem(nullptr);
        return;
    }
    // The row stores only an address, so the hit must still be held by the document.
    const auto* hit = reinterpret_cast<const ExampleData*>(selected.first()->data(kHitRole).value<quintptr>());
    SelectItem(hit ? LocateHitInTree(*hit) : nullptr);
}

// The dialog is made once and then kept. Its fields are filled from the stored conditions at each
// request, and a change in it is stored at once, so the next search reads it.
void CMainView::ShowSearchConditions() {
    const bool first = !conditionDialog_;
    if (first) {
        conditionDialog_ = new CSearchConditionDlg(this);
        conditionDialog_->setWindowFlag(Qt::Tool);
        conditionDialog_->SetOnChange([this] { WriteSearchConditions(conditionDialog_->Conditions()); });
    }
    std::vector<std::string> names;
    for (const ExampleTreeItem* database : databases_) names.push_back(database->keyText);
    conditionDialog_->Fill(names, ReadSearchConditions());
    if (first) {
        // The size must be settled first, because the dialog's width is used to align its right
        // edge with the list's: a corner at 800 and a width of 300 put it at 500.
        conditionDialog_->adjustSize();
        const QPoint corner = results_->mapToGlobal(QPoint(results_->width(), 0));
        conditionDialog_->move(corner.x() - conditionDialog_->width(), corner.y());
    }
    conditionDialog_->show();
    conditionDialog_->Targets()->setFocus();
}

// Locks the search button and shows the progress window, whose stop action ends the document's
// search. The result is the count divided by 20 in whole numbers: 1000 gives 50, a count below 20
// gives 0.
LONG CMainView::OnPreSearch(LONG count) {
    first_->setEnabled(false);
    if (!progressDialog_) {
        progressDialog_ = new CSearchProgressDlg(this, [this] { document_.StopSearch(); });
        progressDialog_->setWindowFlag(Qt::Tool);
    }
    progressDialog_->Begin();
    const QPoint centre = mapToGlobal(rect().center());
    // Subtracting the dialog's own centre from the view's puts the two centres on each other.
    progressDialog_->move(centre - progressDialog_->rect().center());
    progressDialog_->show();
    // About twenty notifications a search.
    return count * 10 / 200;
}

void CMainView::OnNotifyCount(LONG) {
    if (progressDialog_) progressDialog_->Step();
}

void CMainView::OnSearchDone(LONG) {
    // OnPreSearch switched the button off; it comes back only if the field holds text.
    UpdateSearchButton();
    if (progressDialog_) progressDialog_->hide();
    // Selecting the first row runs OnResultSelectionChanged, which finds the hit in its tree and
    // makes it the document's selection.
    if (results_->count() > 0) results_->setCurrentRow(0);
}

void CMainView::AddSearchHit(const ExampleData& hit) {
    const bool english = DatabaseType(hit.database) != 0;
    auto* item = new QListWidgetItem(QIcon(CategoryTreeImage(hit.dataType == 1 ? 6 : 2)),
                                     QString::fromStdString(english ? hit.titleE : hit.titleJ));
    // Only the address is kept, so the hit must stay in place until StartPhraseSearch has cleared
    // the rows.
    item->setData(kHitRole, QVariant::fromValue(reinterpret_cast<quintptr>(&hit)));
    results_->addItem(item);
}

// An unknown name gives 0, so its examples are shown with the Japanese title.
LONG CMainView::DatabaseType(const std::string& name) const {
    for (const ExampleTreeItem* database : databases_)
        if (database->keyText == name) return database->databaseType;
    return 0;
}

// The document looks up the name and sets its index; the view then follows it. A result of -1
// means the name was refused and the view is unchanged.
int CMainView::ChooseDatabase(const std::string& name) {
    if (!document_.ChooseDatabase(name, databases_)) return -1;
    const int index = document_.SelectedTitle();
    selector_->setCurrentIndex(index);
    SelectDatabase(index);
    return index;
}

// Null on the search tab, although the hidden tree still has a current item.
QTreeWidgetItem* CMainView::SelectedItem() const {
    const CCategoryTreeCtrl* tree = CurrentTree();
    return tree && document_.SelectedTab() == 0 ? tree->currentItem() : nullptr;
}

bool CMainView::ResultListFocused() const { return results_->hasFocus(); }

// Null for an item that is in no tree of this class, which AddNode uses to refuse a parent.
CCategoryTreeCtrl* CMainView::TreeOf(QTreeWidgetItem* item) const {
    return item ? dynamic_cast<CCategoryTreeCtrl*>(item->treeWidget()) : nullptr;
}

void CMainView::UpdateToolTips() {
    const bool category = document_.SelectedTab() == 0;
    first_->setToolTip(BrowserString(category ? 10011 : 10013));
    second_->setToolTip(BrowserString(category ? 10012 : 10014));
    selector_->setToolTip(BrowserString(10015));
    searchField_->setToolTip(BrowserString(10016));
}

void CMainView::UpdateSearchButton() {
    // On the category tab the same button expands the tree and must not depend on the search text.
    if (document_.SelectedTab() == 1) first_->setEnabled(!searchField_->currentText().isEmpty());
}

// Decides in three steps: commands with the same rule on both tabs, then those for the tree, then
// those for the search field. Before LoadData has finished every command is off.
bool CMainView::IsCommandEnabled(UINT command) const {
    if (!initialized_) return false;
    const ExampleTreeItem* selected = document_.Selection().record;
    const bool isExample = selected && selected->kind == TreeItemKind::kExample;
    switch (command) {
        case kCommandChangeExample:
        case kCommandAddBookmark: return isExample;
        case kCommandCreateCategory:
            return document_.SelectedTab() == 0 && selected &&
                   (selected->kind == TreeItemKind::kDatabase || selected->kind == TreeItemKind::kMainCategory);
        case kCommandCreateExample: return true;
        default: break;
    }
    if (document_.SelectedTab() == 0) return IsEditCommandEnabled(command, selected);
    // With the focus in the list of hits, the commands below would act on a field the user is not
    // in.
    if (ResultListFocused()) return false;
    const QLineEdit* field = searchField_->lineEdit();
    switch (command) {
        case kCommandCut:
        case kCommandCopy:
        case kCommandClear:
        case kCommandReadAloud: return field->hasSelectedText();
        case kCommandPaste: return !QApplication::clipboard()->text().isEmpty();
        case kCommandSelectAll: return !field->text().isEmpty();
        case kCommandUndo: return field->isUndoAvailable();
        default: return false;
    }
}

bool CMainView::IsEditCommandEnabled(UINT command, const ExampleTreeItem* selected) const {
    // No selection is treated like the database itself, so the commands that need a category or an
    // example are off.
    const TreeItemKind kind = selected ? selected->kind : TreeItemKind::kDatabase;
    switch (command) {
        case kCommandCut:
        case kCommandClear:
        case kCommandDeleteItem: return IsUserData(selected) && kind != TreeItemKind::kDatabase;
        case kCommandCopy: return kind != TreeItemKind::kDatabase;
        case kCommandRecordCategory:
            return kind == TreeItemKind::kMainCategory || kind == TreeItemKind::kSubCategory;
        case kCommandRecordExample: return kind == TreeItemKind::kExample;
        case kCommandPaste: return CanPaste();
        // The two special paste commands divide the cases by the recorded item's kind, so at most
        // one of them is on.
        case kCommandPasteCategory: return CanPaste() && recorded_.kind != TreeItemKind::kExample;
        case kCommandPasteExample: return CanPaste() && recorded_.kind == TreeItemKind::kExample;
        default: return false;
    }
}

void CMainView::OnCommand(UINT command) {
    // Tested again here, so a command that arrives while its state has changed does nothing.
    if (!IsCommandEnabled(command)) return;
    switch (command) {
        case kCommandChangeExample: document_.EditSelectedExample(); return;
        case kCommandCreateExample: document_.CreateExample(); return;
        case kCommandAddBookmark: document_.AddBookmark(); return;
        case kCommandCreateCategory: CreateCategoryFromSelection(); return;
        default: break;
    }
    if (document_.SelectedTab() == 0) {
        switch (command) {
            case kCommandCut:
                // Recorded before the deletion, which removes the item the record is taken from.
                RecordSelection();
                DeleteSelection();
                return;
            case kCommandCopy:
            case kCommandRecordCategory:
            case kCommandRecordExample: RecordSelection(); return;
            case kCommandPaste:
            case kCommandPasteCategory:
            case kCommandPasteExample: PasteRecorded(); return;
            case kCommandClear:
            case kCommandDeleteItem: DeleteSelection(); return;
            default: return;
        }
    }
    if (document_.SelectedTab() != 1) return;
    QLineEdit* field = searchField_->lineEdit();
    switch (command) {
        case kCommandCut: field->cut(); break;
        case kCommandCopy: field->copy(); break;
        case kCommandPaste: field->paste(); break;
        // Enabled only with selected text, so this removes the selection and not the character
        // behind the cursor.
        case kCommandClear: field->del(); break;
        case kCommandSelectAll: field->selectAll(); break;
        case kCommandUndo: field->undo(); break;
        default: break;
    }
}

// The order of the list is the order in which the focus moves. The search button is left out while
// the field is empty, and the list of hits while none is selected.
std::vector<QWidget*> CMainView::CollectFocusWindows() const {
    std::vector<QWidget*> list{tab_};
    if (document_.SelectedTab() == 0) {
        list.insert(list.end(), {selector_, first_, second_});
        if (CCategoryTreeCtrl* tree = CurrentTree()) list.push_back(tree);
        return list;
    }
    list.push_back(searchField_);
    if (!searchField_->currentText().isEmpty()) list.push_back(first_);
    list.push_back(second_);
    if (!results_->selectedItems().isEmpty()) list.push_back(results_);
    return list;
}

void CMainView::OnDocumentHint(const BrowserNotification& notification) {
    switch (notification.hint) {
        case BrowserHint::kShowExample:
            if (QTreeWidgetItem* item = CCategoryTreeCtrl::Item(notification.node)) {
                if (CCategoryTreeCtrl* tree = TreeOf(item)) {
                    tree->setCurrentItem(item);
                    tree->scrollToItem(item);
                }
                // Needed besides setCurrentItem, which reports nothing if the item is already
                // current or its tree is not the chosen one.
                SelectItem(item);
            } else {
                SelectItem(nullptr);
            }
            break;
        case BrowserHint::kExpandedPath: RestoreSelectionPath(); break;
        case BrowserHint::kSearchHitAdded:
            if (notification.hit) AddSearchHit(*notification.hit);
            break;
        case BrowserHint::kBookmarkAdded:
            // Without a window nothing is lost: it reads the document's bookmarks when it is made.
            if (bookmarkList_ && notification.bookmark) bookmarkList_->AddEntry(*notification.bookmark);
            break;
        case BrowserHint::kExampleSaved:
            if (memoList_) {
                const BrowserLastChange& change = document_.LastChange();
                // Changes the document's own memo list through the window's reference, so the
                // count is taken afterwards.
                memoList_->RefreshMemos(change.locations, change.oldId, change.newId, change.memo);
                document_.SetMemoCount(document_.MemoList().size());
            }
            break;
        default: break;
    }
}

TreeNode CMainView::Root(const ExampleTreeItem& database) {
    // The record may be another object for the same database, so an equal name is accepted as well
    // as the same address.
    for (std::size_t i = 0; i < databases_.size(); ++i)
        if (databases_[i] == &database || databases_[i]->keyText == database.keyText)
            return trees_[i] ? CCategoryTreeCtrl::Node(trees_[i]->Root()) : kNoTreeNode;
    return kNoTreeNode;
}

// Looks at direct children only and returns the first with exactly this text; an unloaded parent
// has just its placeholder.
TreeNode CMainView::FindChild(TreeNode parent, const std::string& text) {
    QTreeWidgetItem* item = CCategoryTreeCtrl::Item(parent);
    for (int i = 0; item && i < item->childCount(); ++i)
        if (CCategoryTreeCtrl::Text(item->child(i)) == text) return CCategoryTreeCtrl::Node(item->child(i));
    return kNoTreeNode;
}

// The list is a copy, so the caller can add or remove nodes while going through it.
std::vector<TreeNode> CMainView::Children(TreeNode parent) {
    std::vector<TreeNode> children;
    QTreeWidgetItem* item = CCategoryTreeCtrl::Item(parent);
    for (int i = 0; item && i < item->childCount(); ++i) children.push_back(CCategoryTreeCtrl::Node(item->child(i)));
    return children;
}

// The new node has no record, and SelectItem treats it as nothing selected until SetRecord
// attaches one.
TreeNode CMainView::AddNode(TreeNode parent, const std::string& text, int image) {
    QTreeWidgetItem* item = CCategoryTreeCtrl::Item(parent);
    CCategoryTreeCtrl* tree = TreeOf(item);
    if (!tree) return kNoTreeNode;
    return CCategoryTreeCtrl::Node(tree->AddItem(item, text, image, nullptr));
}

void CMainView::SetNodeText(TreeNode node, const std::string& text) {
    if (QTreeWidgetItem* item = CCategoryTreeCtrl::Item(node)) item->setText(0, QString::fromStdString(text));
}

void CMainView::SetRecord(TreeNode node, ExampleTreeItem* record) {
    if (QTreeWidgetItem* item = CCategoryTreeCtrl::Item(node)) CCategoryTreeCtrl::SetRecord(item, record);
}

ExampleTreeItem* CMainView::Record(TreeNode node) { return CCategoryTreeCtrl::Record(CCategoryTreeCtrl::Item(node)); }

std::string CMainView::SaveData(bool overwrite, const std::string& id, const std::string& database,
                                const std::string& mainCategory, const std::string& subCategory,
                                const std::string& titleJ, const std::string& titleE, const std::string& textJ,
                                const std::string& textE, const std::string& memo) {
    // An unknown database saves nothing and returns an empty id.
    if (ChooseDatabase(database) < 0) return {};
    ShowCategoryTab();
    // Both categories are asked for before the document saves, as it adds and changes nodes in the
    // tree now shown.
    EnsureLoaded(mainCategory, &subCategory);
    std::string newId;
    document_.SaveExample(overwrite, id, mainCategory, subCategory, titleJ, titleE, textJ, textE, memo, newId);
    return newId;
}

void CMainView::CreateCategoryFromSelection() {
    const ExampleTreeItem* selected = document_.Selection().record;
    if (!selected) return;
    // The selection decides what is created: a sub category below a selected main category, a main
    // category when the database is selected.
    const bool subCategory = selected->kind == TreeItemKind::kMainCategory;
    const std::string mainCategory = subCategory ? selected->keyText : std::string();
    const UINT caption = subCategory ? 10005 : 10004;
    const UINT prompt = subCategory ? 10007 : 10006;
    std::optional<std::string> name;
    // A set askName_ replaces the dialog. With either, a cancelled or empty name creates nothing.
    if (askName_) {
        name = askName_(caption, prompt);
    } else {
        applet::CCategoryNameDlg dialog(this, BrowserString(caption), BrowserString(prompt));
        if (dialog.exec() == QDialog::Accepted) name = dialog.Name();
    }
    if (!name || name->empty()) return;
    ExampleTreeItem* database = document_.CurrentDatabase();
    if (subCategory) {
        // The existing sub categories are loaded first, so that the new node does not join a
        // branch holding only its placeholder.
        EnsureLoaded(mainCategory, nullptr);
        document_.AddCategoryNode(database, mainCategory, *name, true);
    } else {
        // An empty second name makes the node a main category.
        document_.AddCategoryNode(database, *name, "", true);
    }
}

void CMainView::CreateCategory(const std::string& database, const std::string& mainCategory,
                               const std::string& subCategory) {
    if (ChooseDatabase(database) < 0) return;
    if (!subCategory.empty()) EnsureLoaded(mainCategory, nullptr);
    document_.AddCategoryNode(document_.CurrentDatabase(), mainCategory, subCategory, true);
}

// Both texts are written only on success; with false the caller's strings are unchanged.
bool CMainView::GetSelectedExampleTexts(std::string& japanese, std::string& english) {
    const ExampleTreeItem* selected = document_.Selection().record;
    if (!selected || selected->kind != TreeItemKind::kExample) return false;
    ExampleText text;
    if (!document_.ReadExample(selected->keyText, text)) return false;
    japanese = text.textJ;
    english = text.textE;
    return true;
}

ViewRect CMainView::RectOf(const QWidget* widget) {
    // The right and bottom edges lie just past the widget, unlike QRect::right(): x = 2 and a
    // width of 100 give 102, so right minus left is the width.
    const QRect r = widget->geometry();
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

ViewRect CMainView::DisplayArea() const {
    const ViewRect pane = RectOf(pane_);
    return {pane.left + 2, pane.top + 2, pane.right - 2, pane.bottom - 2};
}

void CMainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Before InitView there are no trees to place; it does the first layout itself.
    if (trees_[0]) LayOut(event->size().width(), event->size().height());
}

void CMainView::LayOut(int width, int height) {
    // The tab control: its tabs above the pane they switch.
    const int barHeight = tab_->sizeHint().height();
    Place(tab_, 2, 2, width - 4, barHeight);
    Place(pane_, 2, 2 + barHeight, width - 4, height - 4 - barHeight);
    const ViewRect d = DisplayArea();
    Place(displayBox_, d.left, d.top, d.right - d.left, d.bottom - d.top);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);

    const QSize labelSize = label_->sizeHint();
    Place(label_, d.left + 2, d.top + 4, labelSize.width(), labelSize.height());
    const int x = d.left + 2 + labelSize.width() + 4;
    // The 84 are two buttons of 36 and three gaps of 4. With a width of 300, a label of 60 and a
    // scroll bar of 16, x is 70, d.right 296 and the field 296 - 70 - 4 - 16 - 84 = 122.
    const int fieldWidth = d.right - x - d.left - scrollBar - 84;
    Place(selector_, x, d.top + 2, fieldWidth, selector_->sizeHint().height());
    // Same place as the selector; the tab decides which of the two is visible.
    Place(searchField_, x, d.top + 2, fieldWidth, searchField_->sizeHint().height());
    const int buttonHeight = first_->sizeHint().height();
    // A negative field width counts as 0, so the buttons never move left over the label.
    const int buttonLeft = x + std::max(fieldWidth, 0) + 4;
    Place(first_, buttonLeft, d.top + 2, 36, buttonHeight);
    Place(second_, buttonLeft + 36 + 4, d.top + 2, 36, buttonHeight);

    const int listTop = d.top + labelSize.height() + 12;
    // d.left is 4 and the list starts 2 further in, so d.right - 8 ends it 2 before the edge: with
    // d.right 296 it runs from 6 to 294.
    const int listWidth = d.right - 8;
    const int listHeight = d.bottom - listTop - 2;
    Place(results_, d.left + 2, listTop, listWidth, listHeight);
    // The trees get the same rectangle as the list of hits, hidden ones included, so switching
    // needs no new layout.
    for (CCategoryTreeCtrl* tree : trees_)
        if (tree) Place(tree, d.left + 2, listTop, listWidth, listHeight);
    update();
}

}  // namespace mv::examples
