/*
 * Rewires the generation tree in place, by cutting a node's links and joining what is left. A
 * backLink leads to the previous sibling or, for a first child, to the parent, so a cut has to
 * tell the two cases apart before it changes any link. Nodes taken out stay allocated until
 * DeleteSubtree is called on them, and NextInPreOrder walks the tree by the same links.
 */
#include "engine/generation/transfer/tree_edits.h"

#include "engine/generation/generation_node.h"

namespace mv {

GenerationNode* LastChild(GenerationNode* node) {
    GenerationNode* child = node->firstChild;
    while (child != nullptr && child->nextSibling != nullptr) child = child->nextSibling;
    return child;
}

GenerationNode* NextInPreOrder(GenerationNode* node) {
    if (node->firstChild != nullptr) return node->firstChild;
    // Starts with the node itself and climbs until some ancestor has a next sibling; null after
    // the tree's last node. From C in A(B(C), D) it climbs to B and returns D.
    while (node != nullptr) {
        if (node->nextSibling != nullptr) return node->nextSibling;
        node = Parent(node);
    }
    return nullptr;
}

bool IsDescendantOrSelf(const GenerationNode* node, const GenerationNode* ancestor) {
    for (const GenerationNode* n = node; n != nullptr; n = Parent(n)) {
        if (n == ancestor) return true;
    }
    return false;
}

void Unlink(GenerationNode* node) {
    GenerationNode* back = node->backLink;
    // Read before any link is cut, since the answer decides which link of back is rejoined.
    bool first = IsFirstChild(node);
    GenerationNode* next = DetachNextSibling(node);
    if (back != nullptr) {
        if (first) {
            DetachFirstChild(back);
            if (next != nullptr) SetFirstChild(back, next);
        } else {
            DetachNextSibling(back);
            if (next != nullptr) SetNextSibling(back, next);
        }
    }
    node->backLink = nullptr;
}

void ReplaceWith(GenerationNode* old, GenerationNode* node) {
    GenerationNode* back = old->backLink;
    bool first = IsFirstChild(old);
    GenerationNode* next = DetachNextSibling(old);
    if (back != nullptr) {
        if (first) {
            DetachFirstChild(back);
            SetFirstChild(back, node);
        } else {
            DetachNextSibling(back);
            SetNextSibling(back, node);
        }
    }
    old->backLink = nullptr;
    // node can head a whole sibling chain, as it does when ReplaceByChildren calls, so old's next
    // sibling goes after the chain's last member.
    GenerationNode* last = node;
    while (last->nextSibling != nullptr) last = last->nextSibling;
    if (next != nullptr) SetNextSibling(last, next);
    DeleteSubtree(old);
}

GenerationNode* ReplaceByChildren(GenerationNode* node) {
    GenerationNode* children = DetachFirstChild(node);
    // Read first, since Unlink cuts this link and DeleteSubtree then ends the node.
    GenerationNode* next = node->nextSibling;
    if (children == nullptr) {
        Unlink(node);
        DeleteSubtree(node);
        return next;
    }
    ReplaceWith(node, children);
    return children;
}

std::vector<GenerationNode*> DetachChildren(GenerationNode* node) {
    std::vector<GenerationNode*> children;
    GenerationNode* child = DetachFirstChild(node);
    while (child != nullptr) {
        GenerationNode* next = DetachNextSibling(child);
        child->backLink = nullptr;
        children.push_back(child);
        child = next;
    }
    return children;
}

void AppendChildren(GenerationNode* node, const std::vector<GenerationNode*>& children) {
    GenerationNode* last = LastChild(node);
    for (GenerationNode* child : children) {
        if (child == nullptr) continue;
        if (last == nullptr) {
            SetFirstChild(node, child);
        } else {
            SetNextSibling(last, child);
        }
        last = child;
    }
}

GenerationNode* NewGrammarNode(int category, bool primed) {
    auto* node = new GenerationNode();
    node->categoryCode = category;
    node->flags = static_cast<std::uint16_t>(kNodeFromGrammar | (primed ? kNodePrimed : 0));
    return node;
}

}  // namespace mv
