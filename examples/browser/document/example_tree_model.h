#pragma once
// What the document needs of a category tree: the views' tree controls
// implement it, tests use a plain model.

#include <string>
#include <vector>

#include "examples/browser/document/browser_hints.h"
#include "examples/browser/document/example_records.h"

namespace mv::examples {

// Node images of the category trees.
inline constexpr int kCategoryImage = 4;
inline constexpr int kExampleImage = 6;

class ExampleTreeModel {
public:
    // The root node of a database's tree; kNoTreeNode when it has none.
    virtual TreeNode Root(const ExampleTreeItem& database) = 0;
    // The first child of `parent` whose text is `text`.
    virtual TreeNode FindChild(TreeNode parent, const std::string& text) = 0;
    virtual std::vector<TreeNode> Children(TreeNode parent) = 0;
    // Adds a node last below `parent` with the image as image and selected image.
    virtual TreeNode AddNode(TreeNode parent, const std::string& text, int image) = 0;
    virtual void SetNodeText(TreeNode node, const std::string& text) = 0;
    virtual void SetRecord(TreeNode node, ExampleTreeItem* record) = 0;
    virtual ExampleTreeItem* Record(TreeNode node) = 0;

protected:
    ~ExampleTreeModel() = default;
};

// Where the edit callback's calls go: the main view, which chooses the
// database and opens the categories before asking the document.
class EditCallbackTarget {
public:
    // The new ID, empty when the save failed.
    virtual std::string SaveData(bool overwrite, const std::string& id, const std::string& database,
                                 const std::string& mainCategory, const std::string& subCategory,
                                 const std::string& titleJ, const std::string& titleE, const std::string& textJ,
                                 const std::string& textE, const std::string& memo) = 0;
    virtual void CreateCategory(const std::string& database, const std::string& mainCategory,
                                const std::string& subCategory) = 0;

protected:
    ~EditCallbackTarget() = default;
};

}  // namespace mv::examples
