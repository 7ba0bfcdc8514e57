// The category tab's editing: recording the selection, pasting what was
// recorded, deleting the selection, and dragging items between categories.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>

#include "examples/applet/applet_reporter.h"
#include "examples/browser/view/browser_strings.h"
#include "examples/browser/view/category_tree_drop_target.h"
#include "examples/browser/view/example_clipboard.h"
#include "examples/browser/view/main_view.h"
#include "examples/browser/view/wait_cursor.h"

namespace mv::examples {

namespace {


// Keeps the window from repainting while many items change.
class UpdatesOff {
public:
    // The earlier state is kept and put back, so a window whose updates were already off stays off
    // when the lock ends. The window must not be null and must outlive the lock.
    explicit UpdatesOff(QWidget* window) : window_(window), was_(window->updatesEnabled()) {
        window_->setUpdatesEnabled(false);
    }
    ~UpdatesOff() { window_->setUpdatesEnabled(was_); }
    UpdatesOff(const UpdatesOff&) = delete;
    UpdatesOff& operator=(const UpdatesOff&) = delete;

private:
    QWidget* window_;
    bool was_;
};

// A null record counts as the database, so a selection without a record takes the same path as the
// database and needs no null test of its own.
TreeItemKind KindOf(const ExampleTreeItem* record) { return record ? record->kind : TreeItemKind::kDatabase; }

// Only direct children are compared, and those without a record are passed over. The first match
// wins; a null parent ends the loop at once and gives null.
QTreeWidgetItem* ChildNamed(QTreeWidgetItem* parent, const std::string& text) {
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (CCategoryTreeCtrl::Record(parent->child(i)) && CCategoryTreeCtrl::Text(parent->child(i)) == text)
            return parent->child(i);
    return nullptr;
}

}  // namespace

// The category names come from the two tree levels above the node, the texts from the document.
// The node itself must not be null, since its parent is asked for before the record is tested.
void CMainView::RecordExample(QTreeWidgetItem* example) {
    const ExampleTreeItem* record = CCategoryTreeCtrl::Record(example);
    QTreeWidgetItem* subItem = example->parent();
    ExampleText text;
    // A failed read was reported by the engine client; the rest is still recorded.
    if (!record || !subItem || !subItem->parent() || !document_.ReadExample(record->keyText, text)) return;
    recorded_.examples.push_back({1, record->keyText, "", CCategoryTreeCtrl::Text(subItem->parent()),
                                  CCategoryTreeCtrl::Text(subItem), text.titleJ, text.titleE, text.textJ, text.textE,
                                  text.memo});
}

// The name pair is recorded before the examples, so a subcategory without examples is still made
// again on pasting. Loading comes first because the loop sees only nodes that are already in the
// tree.
void CMainView::RecordCategory(CCategoryTreeCtrl& tree, QTreeWidgetItem* subItem) {
    LoadItem(tree, subItem);
    recorded_.categories.emplace_back(CCategoryTreeCtrl::Text(subItem->parent()), CCategoryTreeCtrl::Text(subItem));
    for (int i = 0; i < subItem->childCount(); ++i)
        if (CCategoryTreeCtrl::Record(subItem->child(i))) RecordExample(subItem->child(i));
}

// An earlier recording is dropped before the selection is checked, so trying to record a database
// or nothing also empties what was there.
void CMainView::RecordSelection() {
    recorded_ = {};
    CCategoryTreeCtrl* tree = CurrentTree();
    QTreeWidgetItem* item = SelectedItem();
    const ExampleTreeItem* record = CCategoryTreeCtrl::Record(item);
    if (!tree || !record || record->kind == TreeItemKind::kDatabase) return;
    WaitCursor wait;
    recorded_.database = document_.SelectedTitle();
    // Kept only to be compared with the paste target in CanPaste, which refuses to paste into the
    // parent the selection came from.
    recorded_.parent = CCategoryTreeCtrl::Record(item->parent());
    switch (record->kind) {
        case TreeItemKind::kMainCategory:
            LoadItem(*tree, item);
            for (int i = 0; i < item->childCount(); ++i)
                if (CCategoryTreeCtrl::Record(item->child(i))) RecordCategory(*tree, item->child(i));
            // A main category without subcategories gets one pair with an empty second name, which
            // the paste takes as the main category alone. "A" holding "x" and "y" gives ("A", "x")
            // and ("A", "y"); an empty "A" gives ("A", "").
            if (recorded_.categories.empty()) recorded_.categories.emplace_back(record->keyText, "");
            break;
        case TreeItemKind::kSubCategory: RecordCategory(*tree, item); break;
        case TreeItemKind::kExample: RecordExample(item); break;
        case TreeItemKind::kDatabase: break;
    }
    recorded_.kind = record->kind;
}

// The closing comparison needs the kinds to be numbered consecutively from the database down to
// the example. A kind inserted between two levels would change which targets are accepted.
bool CMainView::CanPaste() const {
    if (recorded_.kind == TreeItemKind::kDatabase) return false;
    const ExampleTreeItem* target = CCategoryTreeCtrl::Record(SelectedItem());
    if (!target || target == recorded_.parent) return false;
    // A main category goes into a database, a subcategory into a main
    // category, examples into a subcategory.
    return static_cast<LONG>(target->kind) + 1 == static_cast<LONG>(recorded_.kind);
}

// Loads the nodes along the path and returns the deepest one found: null without the main
// category, the main category's node when no subcategory is asked for or none has that name,
// otherwise the subcategory's node.
QTreeWidgetItem* CMainView::LoadPath(const std::string& mainCategory, const std::string* subCategory) {
    CCategoryTreeCtrl* tree = CurrentTree();
    QTreeWidgetItem* mainItem = tree ? ChildNamed(tree->Root(), mainCategory) : nullptr;
    if (!mainItem) return nullptr;
    LoadItem(*tree, mainItem);
    QTreeWidgetItem* subItem = subCategory ? ChildNamed(mainItem, *subCategory) : nullptr;
    if (!subItem) return mainItem;
    LoadItem(*tree, subItem);
    return subItem;
}

// The category names are passed separately from the example because the paste target, not the
// recorded place, may decide them. The recorded key is not handed on: the copy is saved with an
// empty id, and the id that comes back is dropped.
bool CMainView::PasteExample(const ExampleData& example, const std::string& mainCategory,
                             const std::string& subCategory) {
    std::string newId;
    return document_.SaveExample(false, "", mainCategory, subCategory, example.titleJ, example.titleE, example.textJ,
                                 example.textE, example.memo, newId);
}

// Categories are made before the examples that belong in them are saved. The result of each save
// is ignored here, so one failure does not stop the remaining examples.
void CMainView::PasteRecorded() {
    if (!CanPaste()) return;
    CCategoryTreeCtrl* tree = CurrentTree();
    QTreeWidgetItem* target = SelectedItem();
    ExampleTreeItem* database = document_.CurrentDatabase();
    WaitCursor wait;
    const UpdatesOff lock(window());
    // Loaded first, so that no node made here comes a second time when its
    // category is opened.
    const auto makeCategory = [&](const std::string& mainCategory, const std::string& subCategory) {
        LoadPath(mainCategory, subCategory.empty() ? nullptr : &subCategory);
        document_.AddCategoryNode(database, mainCategory, subCategory, false);
        // The first call could not load a node that did not exist yet; this one finds and loads
        // the node just added.
        LoadPath(mainCategory, subCategory.empty() ? nullptr : &subCategory);
    };
    QTreeWidgetItem* pasted = nullptr;
    switch (recorded_.kind) {
        case TreeItemKind::kMainCategory: {
            for (const auto& [mainCategory, subCategory] : recorded_.categories) makeCategory(mainCategory, subCategory);
            for (const ExampleData& example : recorded_.examples)
                PasteExample(example, example.mainCategory, example.subCategory);
            // The pairs recorded from a main category all carry the same first name, so the first
            // pair is enough to find the node to select.
            if (!recorded_.categories.empty()) pasted = ChildNamed(tree->Root(), recorded_.categories.front().first);
            break;
        }
        case TreeItemKind::kSubCategory: {
            LoadItem(*tree, target);
            // The target replaces the recorded main category while the subcategory keeps its name:
            // ("A", "x") pasted onto "B" becomes ("B", "x").
            const std::string mainCategory = CCategoryTreeCtrl::Text(target);
            for (const auto& category : recorded_.categories) makeCategory(mainCategory, category.second);
            for (const ExampleData& example : recorded_.examples)
                PasteExample(example, mainCategory, example.subCategory);
            if (!recorded_.categories.empty()) pasted = ChildNamed(target, recorded_.categories.front().second);
            break;
        }
        // Both names come from the target and the recorded ones are not used. Nothing is put in
        // pasted, so the selection stays on the target.
        case TreeItemKind::kExample: {
            LoadItem(*tree, target);
            const std::string mainCategory = CCategoryTreeCtrl::Text(target->parent());
            const std::string subCategory = CCategoryTreeCtrl::Text(target);
            for (const ExampleData& example : recorded_.examples) PasteExample(example, mainCategory, subCategory);
            break;
        }
        case TreeItemKind::kDatabase: break;
    }
    if (pasted) {
        tree->setCurrentItem(pasted);
        tree->scrollToItem(pasted);
        SelectItem(pasted);
    }
}

// Works on the first tab only. The question is asked first, then the document deletes, and the
// tree is touched only after the document has succeeded, so a refusal leaves the node in place.
bool CMainView::DeleteSelection() {
    if (document_.SelectedTab() != 0) return false;
    CCategoryTreeCtrl* tree = CurrentTree();
    QTreeWidgetItem* item = SelectedItem();
    UINT question = 0;
    switch (KindOf(CCategoryTreeCtrl::Record(item))) {
        case TreeItemKind::kMainCategory: question = 10000; break;
        case TreeItemKind::kSubCategory: question = 10001; break;
        case TreeItemKind::kExample: question = 10002; break;
        case TreeItemKind::kDatabase: return false;
    }
    if (applet::ShowAppletMessage(BrowserString(question).toStdString(), BrowserString(145).toStdString(),
                                  applet::MB_YESNO | applet::MB_ICONQUESTION) != applet::IDYES)
        return false;
    WaitCursor wait;
    if (!document_.DeleteSelection()) return false;
    QTreeWidgetItem* parent = item->parent();
    const int index = parent->indexOfChild(item);
    // The selection goes to the following sibling, else to the preceding one, else to the parent.
    // With three children and index 2, child(3) is null, so child(1) is taken; an only child leads
    // to the parent.
    QTreeWidgetItem* next = parent->child(index + 1);
    if (!next && index > 0) next = parent->child(index - 1);
    if (!next) next = parent;
    // The current item is moved away before the node is deleted, so that Qt does not choose a
    // successor by itself. SelectItem follows once the node is gone.
    tree->setCurrentItem(next);
    delete item;
    SelectItem(next);
    return true;
}

// A drag starts only from the current tree and never from a database. For a category, or an
// example that could not be read, both texts stay empty and the reference alone tells what is
// dragged.
void CMainView::StartItemDrag(CCategoryTreeCtrl& tree) {
    QTreeWidgetItem* item = tree.DragItem();
    const ExampleTreeItem* record = CCategoryTreeCtrl::Record(item);
    if (&tree != CurrentTree() || !record || record->kind == TreeItemKind::kDatabase) return;
    std::string japanese, english;
    ExampleText text;
    if (record->kind == TreeItemKind::kExample && document_.ReadExample(record->keyText, text)) {
        japanese = text.textJ;
        english = text.textE;
    }
    const TreeReference reference{document_.SelectedTitle(), CCategoryTreeCtrl::Handle(item)};
    // The plain text carries the English text alone. The clipboard's copy
    // lacks the token: nothing dropped from it is taken.
    QApplication::clipboard()->setMimeData(CreateExampleDataSource(japanese, english, 2, &reference));
    // The clipboard takes ownership of the data it is given, so the drag needs a second object of
    // its own.
    QMimeData* data = CreateExampleDataSource(japanese, english, 2, &reference, true);
    // When a runner is set it receives the data and no QDrag is created.
    if (dragRunner_) {
        dragRunner_(data);
        return;
    }
    auto* drag = new QDrag(window());
    drag->setMimeData(data);
    // The drop target acts by itself; the drag's outcome is not used.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    drag->deleteLater();
}

// The pointers returned belong to the tree's nodes and hold only while those nodes exist. The
// source must have a record. An example yields itself, another node its direct example children
// after loading.
std::vector<const ExampleTreeItem*> CMainView::CollectDragItems(CCategoryTreeCtrl& tree, QTreeWidgetItem* source) {
    std::vector<const ExampleTreeItem*> examples;
    const ExampleTreeItem* record = CCategoryTreeCtrl::Record(source);
    if (record->kind == TreeItemKind::kExample) return {record};
    LoadItem(tree, source);
    for (int i = 0; i < source->childCount(); ++i)
        if (const ExampleTreeItem* child = CCategoryTreeCtrl::Record(source->child(i)))
            if (child->kind == TreeItemKind::kExample) examples.push_back(child);
    return examples;
}

// Copies the examples to the target and returns true only if everything was saved. A subcategory
// source keeps its name and goes under the target main category; for an example source the target
// is the subcategory and its parent the main category.
bool CMainView::DropItems(CCategoryTreeCtrl& tree, QTreeWidgetItem* source, QTreeWidgetItem* target,
                          const std::vector<const ExampleTreeItem*>& examples) {
    const bool subCategory = CCategoryTreeCtrl::Record(source)->kind == TreeItemKind::kSubCategory;
    const std::string mainCategory = CCategoryTreeCtrl::Text(subCategory ? target : target->parent());
    const std::string name = CCategoryTreeCtrl::Text(subCategory ? source : target);
    bool saved = true;
    if (subCategory) {
        LoadItem(tree, target);
        // Loaded before and after the node is added, in the same order as in PasteRecorded, so
        // that the new node's content is not added twice.
        LoadPath(mainCategory, &name);
        saved = document_.AddCategoryNode(document_.CurrentDatabase(), mainCategory, name, false);
        LoadPath(mainCategory, &name);
    } else {
        LoadItem(tree, target);
    }
    for (const ExampleTreeItem* example : examples) {
        ExampleText text;
        // An unreadable example makes the result false, but the others are still copied.
        if (!document_.ReadExample(example->keyText, text)) {
            saved = false;
            continue;
        }
        const ExampleData copy{1, "", "", mainCategory, name, text.titleJ, text.titleE, text.textJ, text.textE,
                               text.memo};
        // The save stands on the left of && so that it runs even after an earlier failure; the
        // other way round, the first failure would skip the saves that follow.
        saved = PasteExample(copy, mainCategory, name) && saved;
    }
    // Only a dropped subcategory moves the selection to its new node; dropping an example leaves
    // the selection alone.
    if (subCategory) {
        if (QTreeWidgetItem* made = ChildNamed(target, name)) {
            target->setExpanded(true);
            made->setExpanded(true);
            tree.setCurrentItem(made);
            tree.scrollToItem(made);
            SelectItem(made);
        }
    }
    return saved;
}

// The document removes the stored item first, and the node goes only if that succeeded. Both names
// are read from the tree before the node is deleted.
void CMainView::RemoveDragSource(CCategoryTreeCtrl& tree, QTreeWidgetItem* source) {
    const ExampleTreeItem* record = CCategoryTreeCtrl::Record(source);
    const std::string database = CCategoryTreeCtrl::Text(tree.Root());
    const bool removed = record->kind == TreeItemKind::kSubCategory
                             ? document_.RemoveCategoryAndTell(database, CCategoryTreeCtrl::Text(source->parent()),
                                                               record->keyText)
                             : document_.RemoveExampleAndTell(database, record->keyText);
    if (!removed) return;
    // Climbs from the current item towards the root. If the source is met, the current item is the
    // source or lies below it, so the source's parent becomes current before the source is
    // deleted.
    for (QTreeWidgetItem* at = tree.currentItem(); at; at = at->parent()) {
        if (at != source) continue;
        tree.setCurrentItem(source->parent());
        break;
    }
    delete source;
    SelectItem(tree.currentItem());
}

// The drop target holds handles rather than node pointers, so both nodes are looked up anew in the
// tree.
void CMainView::DropDraggedItem(CCategoryTreeCtrl& tree, bool move) {
    if (&tree != CurrentTree()) return;
    QTreeWidgetItem* source = tree.FindHandle(tree.DropTarget().Source());
    QTreeWidgetItem* target = tree.FindHandle(tree.DropTarget().Target());
    // The rules once more: the tree may have changed since the drop.
    const ExampleTreeItem* sourceRecord = CCategoryTreeCtrl::Record(source);
    if (DropEffectFor(sourceRecord, CCategoryTreeCtrl::Record(target), source && source->parent() == target, !move) ==
        DropEffect::kNone)
        return;
    WaitCursor wait;
    // Collected before the drop adds nodes, so the list holds what the source contained at this
    // moment.
    const std::vector<const ExampleTreeItem*> examples = CollectDragItems(tree, source);
    // A move keeps its source unless the whole copy was saved.
    if (DropItems(tree, source, target, examples) && move) RemoveDragSource(tree, source);
}

}  // namespace mv::examples
