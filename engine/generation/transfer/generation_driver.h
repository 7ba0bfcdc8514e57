#pragma once
// The fixed order of the generation passes over one sentence's tree.

#include "engine/generation/transfer/conversion_pass.h"
#include "engine/generation/transfer/generation_grammar_tables.h"
#include "engine/generation/transfer/transfer_options.h"
#include "engine/generation/transfer/transfer_rule_table.h"

namespace mv {

struct GenerationNode;

struct GenerationPassContext {
    // The parse hit its limit and only a flat reading exists.
    bool flatReading = false;
    TransferOptions options;
    BracedSourceText sourceText;
    // The built-in tables when null.
    const GenerationGrammar* grammar = nullptr;
    const TransferRuleTable* transferRules = nullptr;
};

// Case frames, particle and predicate rules, all transfer rules, number units.
void TransferAndSynthesize(GenerationNode* root, const GenerationPassContext& context);

// Flat reading: GLOM marks and the one-element transfer rules. Otherwise:
// parse-internal nodes dissolved, the generation grammar, traces, the two
// conversion passes, the scene adverbs put in front, then TransferAndSynthesize.
void RunGenerationPasses(GenerationNode* root, const GenerationPassContext& context);

}  // namespace mv
