/*
 * Keeps a category tree in two maps, one from node number to node and one from database name to
 * root, so tests can check what the document did to the tree. Roots come from the test through
 * AddRoot; other nodes come through AddNode, and both end in Make. Records are plain pointers that
 * the tree never frees.
 */
#pragma once
// A category tree without widgets: nodes numbered from 1 in the order made.

#include <map>
#include <string>
#include <vector>

#include "examples/browser/document/example_tree_model.h"

namespace mv::examples::testing {

class PlainTreeModel final : public ExampleTreeModel {
public:
    struct Node {
        TreeNode parent = kNoTreeNode;
        std::string text;
        int image = 0;
        ExampleTreeItem* record = nullptr;
        std::vector<TreeNode> children;
    };

    TreeNode AddRoot(const std::string& database) {
        const TreeNode node = Make(kNoTreeNode, database, 0);
        roots[database] = node;
        return node;
    }
    TreeNode Root(const ExampleTreeItem& database) override {
        const auto found = roots.find(database.keyText);
        return found == roots.end() ? kNoTreeNode : found->second;
    }
    TreeNode FindChild(TreeNode parent, const std::string& text) override {
        // Compares the whole text and gives the first match in insertion order. Lookups index the
        // map directly, so an unknown number would add an empty node; pass only numbers that the
        // tree handed out.
        for (TreeNode child : nodes[parent].children)
            if (nodes[child].text == text) return child;
        return kNoTreeNode;
    }
    std::vector<TreeNode> Children(TreeNode parent) override { return nodes[parent].children; }
    TreeNode AddNode(TreeNode parent, const std::string& text, int image) override {
        return Make(parent, text, image);
    }
    void SetNodeText(TreeNode node, const std::string& text) override { nodes[node].text = text; }
    void SetRecord(TreeNode node, ExampleTreeItem* record) override { nodes[node].record = record; }
    ExampleTreeItem* Record(TreeNode node) override { return nodes[node].record; }

    std::map<std::string, TreeNode> roots;
    std::map<TreeNode, Node> nodes;

private:
    TreeNode Make(TreeNode parent, const std::string& text, int image) {
        // Nodes are never erased, so the size plus one is a number not yet used.
        const TreeNode node = nodes.size() + 1;
        nodes[node] = {parent, text, image, nullptr, {}};
        if (parent != kNoTreeNode) nodes[parent].children.push_back(node);
        return node;
    }
};

}  // namespace mv::examples::testing
