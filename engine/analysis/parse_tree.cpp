#include "engine/analysis/parse_tree.h"

namespace mv {

ParseTreeNode* ParseForest::NewNode() {
    ParseTreeNode& node = nodes_.emplace_back();
    node.id = NextId();
    return &node;
}

NodeAlternative* ParseForest::NewAlternative() { return &alternatives_.emplace_back(); }

void ParseForest::Reset() {
    nodes_.clear();
    alternatives_.clear();
    roots_ = nullptr;
    treeCountSum_ = 0.0f;
    fragmentary_ = false;
    counter_ = 0;
}

}  // namespace mv
