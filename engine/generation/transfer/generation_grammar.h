#pragma once
// The generation grammar interpreter: reshapes the English-shaped tree into
// the skeleton of the Japanese sentence (regrouped children, particles and
// empty nodes), then the clean-up passes: temporary nodes dissolved, noun
// features inherited, fronted phrases moved back to their traces, and the
// "<t2>"/"<t3>" slots filled.

#include <vector>

#include "engine/generation/transfer/generation_grammar_tables.h"

namespace mv {

struct GenerationNode;

// Removes every node below the root whose category is a parser-internal one
// (15000 and above), putting its children in its place.
void DissolveParseInternalNodes(GenerationNode* root);

// Every node with children and a rule, children first; then
// DissolveTemporaryNodes and InheritNounFeatures.
void ApplyGenerationGrammar(GenerationNode* root, const GenerationGrammar& grammar);
void InsertGrammarEmptyNodes(GenerationNode* node, const GenerationGrammar& grammar);
void RebuildChildrenByRule(GenerationNode* node, const GenerationGrammar& grammar);
void DissolveTemporaryNodes(GenerationNode* root);
void InheritNounFeatures(GenerationNode* root);

// The nodes from the root down to the first node of the category (pre-order);
// empty when there is none.
std::vector<GenerationNode*> FindPathToCategory(GenerationNode* root, int category);

// MoveClauseIntoT4, MoveFrontedPhraseToTrace, FillGrammarSlots.
void ResolveGrammarTraces(GenerationNode* root, const GenerationGrammar& grammar);
void MoveClauseIntoT4(GenerationNode* root);
void MoveFrontedPhraseToTrace(GenerationNode* root);
void FillGrammarSlots(GenerationNode* root, const GenerationGrammar& grammar);

}  // namespace mv
