#pragma once
// One database's category tree: the record of every node in its item data,
// the pictures of the closed and open states, and the placeholder child that
// gives a category not loaded yet its expand button.

#include <string>

#include <QTreeWidget>

#include "examples/browser/document/browser_hints.h"
#include "examples/browser/document/example_records.h"

namespace mv::examples {

inline constexpr const char* kPlaceholderText = "xxx";

class CCategoryTreeCtrl final : public QTreeWidget {
public:
    explicit CCategoryTreeCtrl(int id, QWidget* parent = nullptr);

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

private:
    int id_;
};

}  // namespace mv::examples
