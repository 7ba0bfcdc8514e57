#include "engine/analysis/parse_tree.h"

namespace mv {

ParseTreeNode* ParseForest::NewNode() {
    ParseTreeNode* node = nodes_.Make();
    node->id = NextId();
    return node;
}

NodeAlternative* ParseForest::NewAlternative() { return alternatives_.Make(); }

void ParseForest::Reset() {
    nodes_.Clear();
    alternatives_.Clear();
    roots_ = nullptr;
    treeCountSum_ = 0.0f;
    fragmentary_ = false;
    counter_ = 0;
}

}  // namespace mv
