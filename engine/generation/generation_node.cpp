/*
 * Edits, copies, walks and frees the sentence tree. The link setters write a pointer together with
 * its back link, and the larger edits are built from them by detaching a chain first and then
 * hanging it in its new place. A setter neither frees nor returns what it overwrites, so that
 * order is what keeps nodes from being lost. Since siblings hang from one another, detaching, deep
 * copying or deleting a node takes along the siblings that follow it.
 */
#include "engine/generation/generation_node.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

namespace mv {

void GenerationNode::SetFeatureString(int group, std::string_view features) {
    // One byte is kept for the NUL: 120 characters are cut to 100 and the NUL goes to index 100.
    const std::size_t n = std::min<std::size_t>(features.size(), kFeatureStringSize - 1);
    std::memcpy(featureStrings[group], features.data(), n);
    featureStrings[group][n] = '\0';
}

void GenerationTreeDeleter::operator()(GenerationNode* root) const { DeleteSubtree(root); }

GenerationNode* SetFirstChild(GenerationNode* node, GenerationNode* child) {
    node->firstChild = child;
    if (child) child->backLink = node;
    return child;
}

GenerationNode* SetNextSibling(GenerationNode* node, GenerationNode* next) {
    node->nextSibling = next;
    if (next) next->backLink = node;
    return next;
}

GenerationNode* DetachFirstChild(GenerationNode* node) {
    GenerationNode* child = node->firstChild;
    node->firstChild = nullptr;
    if (child) child->backLink = nullptr;
    return child;
}

// The whole rest of the chain comes off: detaching after a in a, b, c returns b with c still
// behind it.
GenerationNode* DetachNextSibling(GenerationNode* node) {
    GenerationNode* next = node->nextSibling;
    node->nextSibling = nullptr;
    if (next) next->backLink = nullptr;
    return next;
}

bool IsFirstChild(const GenerationNode* node) { return node->backLink && node->backLink->firstChild == node; }

// Back links run through the earlier siblings, so the climb goes left until it reaches a first
// child, whose back link is the parent. A node in the top-level chain ends at a null link and has
// no parent.
GenerationNode* Parent(const GenerationNode* node) {
    while (node->backLink) {
        if (node->backLink->firstChild == node) return node->backLink;
        node = node->backLink;
    }
    return nullptr;
}

GenerationNode* PreviousSibling(const GenerationNode* node) {
    // A first child's back link is its parent, so the nextSibling test is what tells the two kinds
    // of link apart.
    return node->backLink && node->backLink->nextSibling == node ? node->backLink : nullptr;
}

GenerationNode* InsertBefore(GenerationNode* node, GenerationNode* newNode) {
    GenerationNode* link = node->backLink;
    assert(link && "InsertBefore needs a node with a back link");
    // Has to be decided before any link changes, while the link still points to node.
    if (link->firstChild == node)
        SetFirstChild(link, newNode);
    else
        SetNextSibling(link, newNode);
    // Also moves node's back link from link to newNode. Whatever followed newNode is overwritten,
    // so newNode must come without siblings.
    SetNextSibling(newNode, node);
    return link;
}

GenerationNode* InsertionPoint::Insert(GenerationNode* newNode) const {
    switch (mode) {
        case kFirstChild: {
            // The old chain is taken off first, because SetFirstChild would overwrite the only
            // pointer to it.
            GenerationNode* old = DetachFirstChild(anchor);
            SetFirstChild(anchor, newNode);
            SetNextSibling(newNode, old);
            return old;
        }
        case kBefore:
            InsertBefore(anchor, newNode);
            return anchor;
        // Takes kAfter and any other mode value.
        default: {
            GenerationNode* old = DetachNextSibling(anchor);
            SetNextSibling(anchor, newNode);
            SetNextSibling(newNode, old);
            return old;
        }
    }
}

GenerationNode* Split(GenerationNode* node, GenerationNode* other, bool otherFirst) {
    assert(other && !other->backLink && !other->nextSibling && "Split takes a detached node");
    // The unique_ptr frees the copy if CopyContents throws; up to then the tree is unchanged.
    auto copy = std::make_unique<GenerationNode>();
    CopyContents(copy.get(), node);
    GenerationNode* word = copy.release();
    // The children move to the copy and are not duplicated. They must leave node before it
    // receives its two new children. With a child X and otherFirst false, node ends up as
    // [copy[X], other].
    SetFirstChild(word, DetachFirstChild(node));
    if (otherFirst) {
        SetFirstChild(node, other);
        SetNextSibling(other, word);
    } else {
        SetFirstChild(node, word);
        SetNextSibling(word, other);
    }
    // The copy was made earlier, so it keeps the flags, texts and entry that node loses here.
    // Node's own back link and next sibling are untouched, so the surrounding tree needs no
    // relinking.
    node->flags &= static_cast<std::uint16_t>(~(kNodeLexical | kNodeNameSpan));
    DestroyContents(node);
    node->conjugationClass = 0;
    return word;
}

void CopyContents(GenerationNode* destination, const GenerationNode* source) {
    // Copying a node onto itself would otherwise clear its links.
    if (destination == source) return;
    // The copies that can fail come first, so a failure leaves the destination as it was.
    std::unique_ptr<EntryPairHandles> pair;
    if (source->entryPair) pair = std::make_unique<EntryPairHandles>(*source->entryPair);
    std::optional<std::string> text = source->text;
    std::optional<std::string> caseFrameText = source->caseFrameText;

    // The destination's old links are dropped without being freed, so its children and siblings
    // must already be held elsewhere.
    destination->nextSibling = nullptr;
    destination->firstChild = nullptr;
    destination->backLink = nullptr;
    destination->categoryCode = source->categoryCode;
    std::memcpy(destination->featureStrings, source->featureStrings, sizeof destination->featureStrings);
    destination->flags = source->flags;
    destination->inflectionBits = source->inflectionBits;
    destination->generationRule = source->generationRule;
    destination->spanLength = source->spanLength;
    destination->lastWord = source->lastWord;
    destination->forestNode = source->forestNode;
    destination->targetStart = source->targetStart;
    destination->targetEnd = source->targetEnd;
    destination->sourceStart = source->sourceStart;
    destination->sourceEnd = source->sourceEnd;
    destination->conjugationClass = source->conjugationClass;
    destination->baseConjugationClass = source->baseConjugationClass;
    destination->entryPair = std::move(pair);
    for (int i = 0; i < GenerationNode::kSemanticSlotCount; ++i)
        destination->semanticSlots[i].Assign(source->semanticSlots[i]);
    destination->reserved1 = source->reserved1;
    destination->reserved2 = source->reserved2;
    destination->text = std::move(text);
    destination->caseFrameText = std::move(caseFrameText);
}

namespace {

// Copies the node and its subtree, not its siblings. Recursion follows depth
// only; sibling chains are walked in a loop.
GenerationNode* CopyNodeAndSiblings(const GenerationNode* source);

GenerationNode* CopyOne(const GenerationNode* source) {
    // Held as a GenerationTree so that a failure deeper down frees what has been copied so far.
    GenerationTree copy(new GenerationNode);
    CopyContents(copy.get(), source);
    // Must follow CopyContents, which clears the links.
    SetFirstChild(copy.get(), CopyNodeAndSiblings(source->firstChild));
    return copy.release();
}

GenerationNode* CopyNodeAndSiblings(const GenerationNode* source) {
    if (!source) return nullptr;
    GenerationTree head(CopyOne(source));
    // Tail is a plain pointer: each new sibling is linked into the chain that head owns, so a
    // failure midway frees them all.
    GenerationNode* tail = head.get();
    for (const GenerationNode* s = source->nextSibling; s; s = s->nextSibling)
        tail = SetNextSibling(tail, CopyOne(s));
    return head.release();
}

}  // namespace

// The head of the copy has no back link and can be hung elsewhere at once. Copied nodes point to
// the same forestNode as their originals.
GenerationNode* DeepCopy(const GenerationNode* node) { return CopyNodeAndSiblings(node); }

void DestroyContents(GenerationNode* node) {
    node->text.reset();
    node->caseFrameText.reset();
    node->entryPair.reset();
}

void DeleteSubtree(GenerationNode* node) {
    if (!node) return;
    // Unlinked first, so that the surviving tree keeps no pointer to freed memory. To delete one
    // node from the middle of a chain, detach its following siblings beforehand.
    if (GenerationNode* link = node->backLink) {
        if (link->firstChild == node) link->firstChild = nullptr;
        if (link->nextSibling == node) link->nextSibling = nullptr;
        node->backLink = nullptr;
    }
    // Without recursion, so neither deep trees nor long sibling chains can run out of stack.
    std::vector<GenerationNode*> pending{node};
    while (!pending.empty()) {
        GenerationNode* n = pending.back();
        pending.pop_back();
        // Both links must be read before the delete below.
        if (n->firstChild) pending.push_back(n->firstChild);
        if (n->nextSibling) pending.push_back(n->nextSibling);
        delete n;
    }
}

// A count of zero or less returns the node itself, and too large a count stops at the topmost
// ancestor.
GenerationNode* Up(GenerationNode* node, int n) {
    for (; n > 0; --n) {
        GenerationNode* parent = Parent(node);
        if (!parent) break;
        node = parent;
    }
    return node;
}

GenerationNode* Forward(GenerationNode* node, int n) {
    for (; n > 0 && node->nextSibling; --n) node = node->nextSibling;
    return node;
}

GenerationNode* Back(GenerationNode* node, int n) {
    for (; n > 0; --n) {
        GenerationNode* previous = PreviousSibling(node);
        if (!previous) break;
        node = previous;
    }
    return node;
}

GenerationNode* FirstSibling(GenerationNode* node) {
    while (GenerationNode* previous = PreviousSibling(node)) node = previous;
    return node;
}

std::size_t SetBufferText(std::optional<std::string>& buffer, std::string_view text) {
    // The text must not point into this same buffer, whose old string is destroyed before the new
    // one is built.
    buffer.emplace(text);
    return text.size() + 1;
}

void ReserveText(GenerationNode* node, std::string_view extra) {
    if (!node->text) node->text.emplace();
    // Changes only the capacity, so appending `extra` afterwards needs no further allocation.
    node->text->reserve(node->text->size() + extra.size() + 1);
}

void CollectLexicalNodes(GenerationNode* chain, std::vector<GenerationNode*>& out) {
    for (GenerationNode* n = chain; n; n = n->nextSibling) {
        // The flag alone is not enough, since callers can then count on a non-null entryPair. A
        // node goes in ahead of its descendants, and out is added to, not cleared.
        if (n->HasFlag(kNodeLexical) && n->entryPair) out.push_back(n);
        CollectLexicalNodes(n->firstChild, out);
    }
}

}  // namespace mv
