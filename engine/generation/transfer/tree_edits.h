#pragma once
// Small tree edits shared by the generation passes.

#include <vector>

namespace mv {

struct GenerationNode;

// The node's last child, or null.
GenerationNode* LastChild(GenerationNode* node);
// Pre-order successor within the whole tree (children, then siblings, then up).
GenerationNode* NextInPreOrder(GenerationNode* node);
bool IsDescendantOrSelf(const GenerationNode* node, const GenerationNode* ancestor);

// Takes the node out of its place (what followed it takes the place); the
// node keeps its children and loses its sibling and back links.
void Unlink(GenerationNode* node);
// Puts the detached node where `old` stands (old's next sibling follows it)
// and deletes `old` with its children.
void ReplaceWith(GenerationNode* old, GenerationNode* node);
// Puts the node's children in its place, in order, and frees the node.
// Returns the first child, or what followed the node when it had none.
GenerationNode* ReplaceByChildren(GenerationNode* node);

// The node's children, each detached from the others and from the node.
std::vector<GenerationNode*> DetachChildren(GenerationNode* node);
// Makes the detached nodes the node's children, in order (null entries skipped).
void AppendChildren(GenerationNode* node, const std::vector<GenerationNode*>& children);

// A blank node of the category, marked as made by the generation grammar.
GenerationNode* NewGrammarNode(int category, bool primed = false);

}  // namespace mv
