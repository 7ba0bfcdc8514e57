#pragma once
// The two conversion passes: each generation rule's conversion steps put the
// children of its node (or of nodes the grammar made below it) into
// Japanese order.

#include <functional>
#include <string>

#include "engine/generation/transfer/generation_grammar_tables.h"

namespace mv {

struct GenerationNode;

// The English source of words first..last as "{...}" (Shift-JIS); code 900
// writes it as a node's text.
using BracedSourceText = std::function<std::string(int firstWord, int lastWord)>;

void RunConversionPass(GenerationNode* root, int pass, const GenerationGrammar& grammar,
                       const BracedSourceText& sourceText);
void ApplyRuleConversions(GenerationNode* node, int pass, const GenerationGrammar& grammar,
                          const BracedSourceText& sourceText);
void ApplyConversionCode(GenerationNode* node, int code, const BracedSourceText& sourceText);

}  // namespace mv
