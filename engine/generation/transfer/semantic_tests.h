#pragma once
// Semantic tests on generation nodes: whether a node's semantic slot holds
// the codes a rule or a label names.

#include <string_view>

namespace mv {

struct GenerationNode;

// The first code of the labels (atom names, "-name" negated), or 0.
int FirstSemanticCode(std::string_view labels);
// The node's first semantic slot holds the code (a negative code: does not hold it).
bool SlotHasFeature(const GenerationNode& node, int code);
// Every code of the text holds on semantic slot `slot` (0 to 2) of the node.
bool NodeSatisfiesFeatureCodes(const GenerationNode& node, int slot, std::string_view codes);
// Every code of the label holds on the node's first semantic slot.
bool NodeHasSemanticLabel(const GenerationNode& node, std::string_view label);

}  // namespace mv
