#pragma once
// One database's category tree: the record of every node in its item data,
// the pictures of the closed and open states, and the placeholder child that
// gives a category not loaded yet its expand button.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QTimer>
#include <QTreeWidget>

#include "examples/browser/document/browser_hints.h"
#include "examples/browser/document/example_records.h"

namespace mv::examples {

class CCategoryTreeDropTarget;
enum class DropEffect;

inline constexpr const char* kPlaceholderText = "xxx";

class CCategoryTreeCtrl final : public QTreeWidget {
public:
    explicit CCategoryTreeCtrl(int id, QWidget* parent = nullptr);
    ~CCategoryTreeCtrl() override;

    int Id() const { return id_; }
    QTreeWidgetItem* Root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }

    static ExampleTreeItem* Record(const QTreeWidgetItem* item);
    static void SetRecord(QTreeWidgetItem* item, ExampleTreeItem* record);
    static void SetImage(QTreeWidgetItem* item, int image);
    static int Image(const QTreeWidgetItem* item);
    static std::string Text(const QTreeWidgetItem* item);
    // The picture an item shows when closed or open.
    static int ClosedImage(const ExampleTreeItem& record);
    static int OpenImage(const ExampleTreeItem& record);

    static TreeNode Node(QTreeWidgetItem* item) { return reinterpret_cast<TreeNode>(item); }
    static QTreeWidgetItem* Item(TreeNode node) { return reinterpret_cast<QTreeWidgetItem*>(node); }

    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& text, int image, ExampleTreeItem* record);
    void AddPlaceholder(QTreeWidgetItem* parent);
    // Removes the placeholder child, when there is one.
    void RemovePlaceholder(QTreeWidgetItem* parent);

    // An item's handle, unique in the process, made at its first asking.
    static std::uint32_t Handle(QTreeWidgetItem* item);
    // The item of this tree with the handle; null when there is none.
    QTreeWidgetItem* FindHandle(std::uint32_t handle) const;

    // Drag and drop: a drag of an item other than the root is handed to the
    // owner after the event; so is an accepted drop (copy or move).
    void SetOnDragStart(std::function<void()> handler) { onDragStart_ = std::move(handler); }
    void SetOnDrop(std::function<void(DropEffect)> handler) { onDrop_ = std::move(handler); }
    // The item the last drag started on, while it is in the tree.
    QTreeWidgetItem* DragItem() const { return FindHandle(dragItem_); }
    CCategoryTreeDropTarget& DropTarget() { return *dropTarget_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Accepts the event with the effect a drop there has, or refuses it.
    DropEffect AnswerDrop(QDropEvent* event);
    // Ends the drag-over events that repeat while the cursor rests.
    void StopRepeats();

    int id_;
    QPoint pressed_;
    std::uint32_t dragItem_ = 0;
    std::unique_ptr<CCategoryTreeDropTarget> dropTarget_;
    // A cursor resting over the tree still counts as dragging over it.
    QTimer repeat_;
    QPoint dragPoint_;
    std::function<void()> onDragStart_;
    std::function<void(DropEffect)> onDrop_;
};

}  // namespace mv::examples
