#pragma once
// A readable form of a generation tree, for developers working on the
// transfer rules: one node a line, indented by depth, with its category,
// Japanese category, first feature string and text (UTF-8).

#include <string>

namespace mv {

struct GenerationNode;

// The node, its subtree and its following siblings.
std::string GenerationTreeText(const GenerationNode* root);

}  // namespace mv
