/*
 * Rebuilds each phrase as its generation rule lays it out, then repairs the result.
 * ApplyGenerationGrammar goes bottom up: for a node with a rule, InsertGrammarEmptyNodes first
 * adds the empty nodes the rule calls for, and RebuildChildrenByRule then weaves the children into
 * new grammar-made nodes. ResolveGrammarTraces runs on the finished tree and moves phrases into
 * the empty nodes left for them. The grammar-made flag is shared by these steps: it tells nodes
 * added by a rule from phrases that came with the tree, and so bounds the searches.
 */
#include "engine/generation/transfer/generation_grammar.h"

#include <cstring>
#include <functional>
#include <string>

#include "engine/analysis/pos_classes.h"
#include "engine/base/diagnostic_text_buffers.h"
#include "engine/generation/generation_node.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/tree_edits.h"

namespace mv {
namespace {

// Indexed by a line's position code minus kLineEmptyFirst, so the order here must follow the order
// of those codes.
constexpr int kEmptyNodeCategories[] = {kCatE, kCatT, kCatT2, kCatT3, kCatT4, kCatDe};

bool InClass(int posClass, const GenerationNode* node) { return IsPOSCodeInClass(posClass, node->categoryCode); }

bool FromGrammar(const GenerationNode* node) { return node->HasFlag(kNodeFromGrammar); }

// Children before the node, every node below `node` (not `node` itself).
template <typename Visit>
void VisitBelowBottomUp(GenerationNode* node, Visit&& visit) {
    // The children are listed before any visit, because a visitor may replace a child by its own
    // children and so change the sibling links.
    std::vector<GenerationNode*> children;
    for (GenerationNode* child = node->firstChild; child != nullptr; child = child->nextSibling) children.push_back(child);
    for (GenerationNode* child : children) {
        VisitBelowBottomUp(child, visit);
        visit(child);
    }
}

// A child put in place of its parent is tested in its turn, so internal nodes nested in one
// another all dissolve. Nodes that stay are searched further down.
void DissolveInternalChildren(GenerationNode* node) {
    GenerationNode* child = node->firstChild;
    while (child != nullptr) {
        if (child->categoryCode >= kFirstInternalCategory) {
            child = ReplaceByChildren(child);  // the first of its children is looked at next
            continue;
        }
        DissolveInternalChildren(child);
        child = child->nextSibling;
    }
}

// On success path holds the chain from the starting level to the match: in A(B, C(D)) a search for
// D leaves A, C, D. A branch that fails takes its own node off again, so path is then as it was on
// entry.
bool PathTo(GenerationNode* node, int category, std::vector<GenerationNode*>& path) {
    for (GenerationNode* n = node; n != nullptr; n = n->nextSibling) {
        path.push_back(n);
        if (n->categoryCode == category) return true;
        if (n->firstChild != nullptr && PathTo(n->firstChild, category, path)) return true;
        path.pop_back();
    }
    return false;
}

// Pre-order over the scope's children, descending only into grammar-made nodes.
template <typename Visit>
void VisitScope(GenerationNode* first, Visit&& visit) {
    for (GenerationNode* node = first; node != nullptr; node = node->nextSibling) {
        visit(node);
        // A phrase not made by the grammar is visited but not entered, since its inside is a scope
        // of its own.
        if (FromGrammar(node) && node->firstChild != nullptr) VisitScope(node->firstChild, visit);
    }
}

// Puts the first filler of the scope in the place of the slot; if the scope has several slots of
// the category, the last one visited is taken.
void FillSlot(GenerationNode* scope, int slotCategory, const std::function<bool(const GenerationNode*)>& isFiller,
              const GenerationGrammar& grammar) {
    GenerationNode* slot = nullptr;
    GenerationNode* filler = nullptr;
    VisitScope(scope->firstChild, [&](GenerationNode* node) {
        if (node->categoryCode == slotCategory) slot = node;
        if (filler == nullptr && isFiller(node)) filler = node;
    });
    // A scope without the slot is the normal case and gives no message. A slot with no usable
    // filler stays in the tree and is reported with the rule's grammar line, or 0 if the scope has
    // no rule.
    if (slot == nullptr) return;
    if (filler != nullptr && !IsDescendantOrSelf(slot, filler)) {
        Unlink(filler);
        ReplaceWith(slot, filler);
        return;
    }
    const GenerationRuleRecord* rule = grammar.Rule(scope->generationRule);
    int line = rule != nullptr ? rule->sourceLine : 0;
    std::string name(CategoryNameOf(slotCategory));
    SetDiagnosticTexts("nothing to fill " + name + " (grammar line " + std::to_string(line) + ")",
                       name + ", " + std::to_string(line));
}

}  // namespace

void DissolveParseInternalNodes(GenerationNode* root) {
    if (root != nullptr) DissolveInternalChildren(root);
}

// Cursor is the last child placed so far. With the lines child, empty, child, end and the children
// A and B, it moves to A, the empty node goes in after A and becomes the cursor, and the next line
// moves on to B, giving A, empty, B. An empty line before any child puts its node in front.
void InsertGrammarEmptyNodes(GenerationNode* node, const GenerationGrammar& grammar) {
    const GenerationRuleRecord* rule = grammar.Rule(node->generationRule);
    if (rule == nullptr) return;
    auto lines = grammar.Lines(*rule);
    GenerationNode* cursor = nullptr;
    // The last line is left out because it only holds items that follow the last child.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::uint8_t position = lines[i].position;
        if (position == kLineChild || position == kLineChildAlt) {
            GenerationNode* next = cursor != nullptr ? cursor->nextSibling : node->firstChild;
            if (next != nullptr) cursor = next;
        } else if (position >= kLineEmptyFirst && position <= kLineEmptyLast) {
            GenerationNode* empty = NewGrammarNode(kEmptyNodeCategories[position - kLineEmptyFirst]);
            if (cursor == nullptr) {
                InsertionPoint{node, InsertionPoint::kFirstChild}.Insert(empty);
            } else {
                InsertionPoint{cursor, InsertionPoint::kAfter}.Insert(empty);
            }
            cursor = empty;
        }
    }
}

// Needs the empty nodes in place already, since each line but the last takes one child here,
// whether it stands for a phrase or for an empty node. Each line gives its items first and then
// its child, and the nest counts turn this flat sequence into trees.
void RebuildChildrenByRule(GenerationNode* node, const GenerationGrammar& grammar) {
    const GenerationRuleRecord* rule = grammar.Rule(node->generationRule);
    if (rule == nullptr) return;
    std::vector<GenerationNode*> pending = DetachChildren(node);
    struct Entry {
        GenerationNode* node;
        int nest;
    };
    std::vector<Entry> sequence;
    std::size_t nextPending = 0;
    auto lines = grammar.Lines(*rule);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const GrammarItemRecord& item : grammar.Items(lines[i])) {
            sequence.push_back({NewGrammarNode(static_cast<int>(item.category), item.kind == kItemPrimed), item.nestCount});
        }
        if (i + 1 < lines.size()) {
            // A GONE node stands in for a child that is not there, so that the nest counts after
            // it still cover the nodes they were written for.
            GenerationNode* child = nextPending < pending.size() ? pending[nextPending++] : NewGrammarNode(kCatGONE);
            sequence.push_back({child, 0});
        }
    }
    // Prefix serialisation: a node with nest count k takes the next k subtrees.
    std::size_t at = 0;
    // The sequence X with nest count 2, Y, a, Z becomes X(Y, a) followed by Z. Position at is
    // shared by all the calls, so each subtree starts where the one before ended. The size test
    // stops a nest count that reaches past the end.
    std::function<GenerationNode*()> build = [&]() -> GenerationNode* {
        Entry entry = sequence[at++];
        for (int k = 0; k < entry.nest && at < sequence.size(); ++k) AppendChildren(entry.node, {build()});
        return entry.node;
    };
    std::vector<GenerationNode*> top;
    while (at < sequence.size()) top.push_back(build());
    // Children the rule has no place for keep their order after the rest.
    for (; nextPending < pending.size(); ++nextPending) top.push_back(pending[nextPending]);
    AppendChildren(node, top);
}

void ApplyGenerationGrammar(GenerationNode* root, const GenerationGrammar& grammar) {
    if (root == nullptr) return;
    std::function<void(GenerationNode*)> visit = [&](GenerationNode* node) {
        if (node->firstChild == nullptr) return;
        std::vector<GenerationNode*> children;
        for (GenerationNode* child = node->firstChild; child != nullptr; child = child->nextSibling) children.push_back(child);
        // The list was taken before the rebuild, so the nodes the rule adds to this phrase are not
        // visited themselves.
        for (GenerationNode* child : children) visit(child);
        if (node->generationRule != kNoGenerationRule && grammar.Rule(node->generationRule) != nullptr) {
            InsertGrammarEmptyNodes(node, grammar);
            RebuildChildrenByRule(node, grammar);
        }
    };
    visit(root);
    // Temporary nodes go before the features are inherited, so that a noun below one has become a
    // direct child of the node that inherits from it.
    DissolveTemporaryNodes(root);
    InheritNounFeatures(root);
}

// A category name starting with @ marks a temporary node. The root is not tested and stays even if
// its name starts so.
void DissolveTemporaryNodes(GenerationNode* root) {
    if (root == nullptr) return;
    VisitBelowBottomUp(root, [](GenerationNode* node) {
        if (CategoryNameOf(node->categoryCode).starts_with("@")) ReplaceByChildren(node);
    });
}

void InheritNounFeatures(GenerationNode* root) {
    if (root == nullptr) return;
    // A grammar-made node in class 12 takes the first semantic slot of its first child in that
    // class whose flag 0x02 is set; later children are not looked at.
    auto inherit = [](GenerationNode* node) {
        if (!FromGrammar(node) || !InClass(12, node)) return;
        for (GenerationNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
            const SemanticSlot& from = child->semanticSlots[0];
            if (!InClass(12, child) || (from.flags & 0x02) == 0) continue;
            SemanticSlot& to = node->semanticSlots[0];
            // Only the bits in kFlagBits come from the child; the node keeps its other flag bits.
            to.flags = static_cast<std::uint8_t>((to.flags & ~SemanticSlot::kFlagBits) | (from.flags & SemanticSlot::kFlagBits));
            // The zero that ends the list is copied as well, so the node's atoms end where the
            // child's do.
            for (int i = 0; i < SemanticSlot::kAtomCount; ++i) {
                to.atoms[i] = from.atoms[i];
                if (from.atoms[i] == 0) break;
            }
            for (int i = 0; i < SemanticSlot::kWordCount; ++i) {
                if (from.words[i][0] == '\0') break;
                std::memcpy(to.words[i], from.words[i], SemanticSlot::kWordSize);
            }
            return;
        }
    };
    // Going bottom up lets features climb through several nested grammar nodes in one walk. The
    // root needs its own call because the walk covers only the nodes below it.
    VisitBelowBottomUp(root, inherit);
    inherit(root);
}

std::vector<GenerationNode*> FindPathToCategory(GenerationNode* root, int category) {
    std::vector<GenerationNode*> path;
    if (root != nullptr && !PathTo(root, category, path)) path.clear();
    return path;
}

// Each round takes the first t4 in pre-order and climbs from its parent towards the root, looking
// for a grammar-made S1 directly after a node on the path. The nearest one replaces the t4. The
// loop ends when no t4 is left below the root or the first one finds no clause.
void MoveClauseIntoT4(GenerationNode* root) {
    for (;;) {
        std::vector<GenerationNode*> path = FindPathToCategory(root, kCatT4);
        if (path.size() < 2) return;
        GenerationNode* clause = nullptr;
        for (std::size_t i = path.size() - 1; i-- > 0;) {
            GenerationNode* next = path[i]->nextSibling;
            if (next != nullptr && next->categoryCode == kCatS1 && FromGrammar(next)) {
                clause = next;
                break;
            }
        }
        if (clause == nullptr) return;
        Unlink(clause);
        ReplaceWith(path.back(), clause);
    }
}

// Looks upwards from the e node for the nearest class 0 node p whose first child f, in class 2,
// stands directly before the class 1 node s on the path. Then p(f, s(.. e ..)) becomes p(RCOMP,
// s(.. f ..)), or QCOMP if the name of p's category starts with Q.
void MoveFrontedPhraseToTrace(GenerationNode* root) {
    for (;;) {
        std::vector<GenerationNode*> path = FindPathToCategory(root, kCatE);
        if (path.size() < 2) return;
        GenerationNode* host = nullptr;
        for (std::size_t i = path.size() - 1; i-- > 0;) {
            GenerationNode* p = path[i];
            GenerationNode* s = path[i + 1];
            GenerationNode* f = p->firstChild;
            if (InClass(0, p) && InClass(1, s) && f != nullptr && f->nextSibling == s && InClass(2, f)) {
                host = p;
                break;
            }
        }
        if (host == nullptr) return;
        // Read before the insertion below, which makes the new node the first child.
        GenerationNode* fronted = host->firstChild;
        bool question = CategoryNameOf(host->categoryCode).starts_with("Q");
        InsertionPoint{host, InsertionPoint::kFirstChild}.Insert(NewGrammarNode(question ? kCatQCOMP : kCatRCOMP));
        Unlink(fronted);
        ReplaceWith(path.back(), fronted);
    }
}

void FillGrammarSlots(GenerationNode* root, const GenerationGrammar& grammar) {
    for (GenerationNode* node = root; node != nullptr; node = NextInPreOrder(node)) {
        // Grammar-made nodes are passed over because they belong to the scope of the phrase above
        // them.
        if (FromGrammar(node) || node->firstChild == nullptr) continue;
        FillSlot(node, kCatT2, [](const GenerationNode* n) { return n->HasFlag(kNodePrimed) && InClass(8, n); }, grammar);
        FillSlot(node, kCatT3, [](const GenerationNode* n) { return n->categoryCode == kCatAUX; }, grammar);
    }
}

void ResolveGrammarTraces(GenerationNode* root, const GenerationGrammar& grammar) {
    if (root == nullptr) return;
    MoveClauseIntoT4(root);
    MoveFrontedPhraseToTrace(root);
    FillGrammarSlots(root, grammar);
}

}  // namespace mv
