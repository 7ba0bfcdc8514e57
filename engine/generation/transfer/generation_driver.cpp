/*
 * Runs the generation passes over one sentence's tree, each of them editing the tree in place for
 * the next. RunGenerationPasses either gives a flat reading its short treatment or builds the
 * Japanese skeleton with the grammar and the conversion codes, then hands over to
 * TransferAndSynthesize for the word-level rules. The context supplies the options and tables and
 * is only read.
 */
#include "engine/generation/transfer/generation_driver.h"

#include "engine/generation/plural_pronouns.h"
#include "engine/generation/transfer/adverb_placement.h"
#include "engine/generation/transfer/case_frame.h"
#include "engine/generation/transfer/generation_grammar.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/number_units.h"
#include "engine/generation/transfer/particle_rules.h"
#include "engine/generation/transfer/transfer_rules.h"

#include <optional>
#include <string>
#include <vector>

namespace mv {
namespace {

const TransferRuleTable& RulesOf(const GenerationPassContext& context) {
    return context.transferRules != nullptr ? *context.transferRules : BuiltInTransferRules();
}

// A they or them that nothing in the sentence names is left out where Japanese leaves it
// out, as the object (を) and as the subject (が, は) the marking allows: Remove them if they
// are not needed. is 必要でなければ取り除いてください, whatever they stand for.
void DropUnnamedPluralPronouns(GenerationNode* root) {
    std::vector<GenerationNode*> words;
    CollectLexicalNodes(root, words);
    for (GenerationNode* pronoun : words) {
        if ((pronoun->inflectionBits & GenerationNode::MarkBit(kUnnamedPronounMark)) == 0) continue;
        // Up the phrases that hold nothing but the pronoun, to the one its particle follows.
        GenerationNode* phrase = pronoun;
        // If the pronoun is the only child of N and N the only child of NP, the climb ends at NP,
        // where a particle can be the next sibling.
        while (Parent(phrase) != nullptr && Parent(phrase)->firstChild == phrase && phrase->nextSibling == nullptr)
            phrase = Parent(phrase);
        GenerationNode* particle = phrase->nextSibling;
        GenerationNode* holder = Parent(phrase);
        // The holder must have exactly two children, the phrase and its particle; with anything
        // more in it the pronoun stays.
        if (holder == nullptr || holder->firstChild != phrase || particle == nullptr || particle->nextSibling != nullptr)
            continue;
        const std::optional<std::string> key = EntryKeyOf(*pronoun);
        const bool object = particle->categoryCode == kCatAcc && key == "them";
        const bool subject =
            (particle->categoryCode == kCatNom || CategoryNameOf(particle->categoryCode) == "Top") && key == "they";
        if (!object && !subject) continue;
        // The phrase is a chain of only children down to the pronoun, so deleting it takes no
        // neighbouring word with it. The particle stays below the holder, which is turned into a
        // GONE node.
        DeleteSubtree(DetachFirstChild(holder));
        holder->text.reset();
        holder->entryPair.reset();
        holder->categoryCode = kCatGONE;
    }
}

std::size_t RunTransferRules(GenerationNode* root, const GenerationPassContext& context, bool singleElementOnly) {
    const TransferRuleTable& rules = RulesOf(context);
    return SelectRulesFromTable(root, singleElementOnly, rules, rules.rules.size(), rules.scanLimit, context.options);
}

}  // namespace

// The pronouns are dropped after the transfer rules, which therefore still see them, and after the
// particle rules, since the test looks at the particle behind the phrase.
void TransferAndSynthesize(GenerationNode* root, const GenerationPassContext& context) {
    ApplyCaseFrames(root);
    ApplyParticleAndPredicateRules(root);
    FoldNumberWords(root);
    RunTransferRules(root, context, false);
    DropUnnamedPluralPronouns(root);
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
    // This has to come before the grammar, which pairs children with rule lines by position and
    // would count a parser-internal node as one child.
    DissolveParseInternalNodes(root);
    ApplyGenerationGrammar(root, grammar);
    ResolveGrammarTraces(root, grammar);
    // Pass 0 is finished over the whole tree before pass 1 starts, so the second set of steps sees
    // the order left by the first everywhere.
    RunConversionPass(root, 0, grammar, context.sourceText);
    RunConversionPass(root, 1, grammar, context.sourceText);
    FrontSceneAdverbs(root);
    TransferAndSynthesize(root, context);
}

}  // namespace mv
