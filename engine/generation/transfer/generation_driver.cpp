#include "engine/generation/transfer/generation_driver.h"

#include "engine/generation/transfer/adverb_placement.h"
#include "engine/generation/transfer/case_frame.h"
#include "engine/generation/transfer/generation_grammar.h"
#include "engine/generation/transfer/number_units.h"
#include "engine/generation/transfer/particle_rules.h"
#include "engine/generation/transfer/transfer_rules.h"

namespace mv {
namespace {

const TransferRuleTable& RulesOf(const GenerationPassContext& context) {
    return context.transferRules != nullptr ? *context.transferRules : BuiltInTransferRules();
}

std::size_t RunTransferRules(GenerationNode* root, const GenerationPassContext& context, bool singleElementOnly) {
    const TransferRuleTable& rules = RulesOf(context);
    return SelectRulesFromTable(root, singleElementOnly, rules, rules.rules.size(), rules.scanLimit, context.options);
}

}  // namespace

void TransferAndSynthesize(GenerationNode* root, const GenerationPassContext& context) {
    ApplyCaseFrames(root);
    ApplyParticleAndPredicateRules(root);
    RunTransferRules(root, context, false);
    ApplyNumberUnits(root);
}

void RunGenerationPasses(GenerationNode* root, const GenerationPassContext& context) {
    if (root == nullptr) return;
    if (context.flatReading) {
        MarkGlomBoundaries(root, context.options.showGloms);
        RunTransferRules(root, context, true);
        return;
    }
    const GenerationGrammar& grammar = context.grammar != nullptr ? *context.grammar : BuiltInGenerationGrammar();
    DissolveParseInternalNodes(root);
    ApplyGenerationGrammar(root, grammar);
    ResolveGrammarTraces(root, grammar);
    RunConversionPass(root, 0, grammar, context.sourceText);
    RunConversionPass(root, 1, grammar, context.sourceText);
    FrontSceneAdverbs(root);
    TransferAndSynthesize(root, context);
}

}  // namespace mv
