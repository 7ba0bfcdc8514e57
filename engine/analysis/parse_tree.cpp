/*
 * Creates forest nodes and alternatives in two arenas, numbering nodes from a shared counter that
 * Reset returns to zero.
 */
#include "engine/analysis/parse_tree.h"

#include <utility>

namespace mv {

ParseTreeNode* ParseForest::NewNode() {
    ParseTreeNode* node = nodes_.Make();
    node->id = NextId();
    return node;
}

ParseTreeNode* ParseForest::NewNode(ScoringRecord&& record) { return nodes_.Make(NextId(), std::move(record)); }

// No id is assigned here, unlike for nodes.
NodeAlternative* ParseForest::NewAlternative() { return alternatives_.Make(); }

void ParseForest::Reset() {
    nodes_.Clear();
    alternatives_.Clear();
    // The roots point into the node arena just cleared.
    roots_ = nullptr;
    treeCountSum_ = 0.0f;
    fragmentary_ = false;
    counter_ = 0;
}

}  // namespace mv
