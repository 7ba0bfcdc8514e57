#pragma once
// Semantic tests of the rules on generation nodes: the codes a label names
// and whether a node's semantic slot holds them (directly or through the
// codes that include them).

#include <string_view>

namespace mv {

struct GenerationNode;

// The first code of the labels, or 0.
int FirstSemanticCode(std::string_view labels);
// Every code of the text holds on semantic slot `slot` (0 to 2) of the node.
bool NodeSatisfiesFeatureCodes(const GenerationNode& node, int slot, std::string_view codes);
// Every code of the label holds on the node's first semantic slot (and the label names one).
bool NodeHasSemanticLabel(const GenerationNode& node, std::string_view label);

}  // namespace mv
