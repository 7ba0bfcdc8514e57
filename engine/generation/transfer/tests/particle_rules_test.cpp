/*
 * Runs the particle and predicate rules over small trees and compares the romanised Japanese they
 * write into the nodes. Details the tree notation has no marker for, such as semantic atoms and
 * feature strings, are set on the nodes between parsing and the pass. Pattern matching and glom
 * marks are also called directly. The last test sends a tree through RunGenerationPasses with its
 * own grammar and an empty transfer table.
 */
#include <gtest/gtest.h>

#include "engine/dictionary/semantic_features.h"
#include "engine/generation/transfer/generation_driver.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/particle_rules.h"
#include "engine/generation/transfer/tests/grammar_builder.h"
#include "engine/generation/transfer/tests/tree_notation.h"
#include "engine/generation/transfer/tree_edits.h"

namespace mv {
namespace {

using test::Show;

class ParticleRulesTest : public ::testing::Test {
protected:
    std::string Apply(const std::string& tree) {
        GenerationTree root = trees.Tree(tree);
        ApplyParticleAndPredicateRules(root.get());
        return Show(root.get());
    }
    test::TreeNotation trees;
};

TEST_F(ParticleRulesTest, ExistenceVerbFollowsTheSubject) {
    struct Case {
        bool animate;
        const char* be;
        const char* text;
        int conjugation;
    } cases[] = {
        {true, "BE", "i-", 192}, {false, "BE", "ar-", 186}, {true, "BE-Neg", "ina-", 2}, {false, "BE-Neg", "na-", 2}};
    for (const Case& c : cases) {
        GenerationTree root = trees.Tree("S(NP(N) VPI(BE))");
        // In the other cases the slot stays as built, so ar- and na- are also what a subject
        // without semantic data gets.
        if (c.animate) root->firstChild->semanticSlots[0].atoms[0] = static_cast<std::int16_t>(SemanticAtomCode("animate"));
        GenerationNode* be = LastChild(root.get())->firstChild;
        // The text is both input and output: the rule tells BE from BE-Neg by it and then
        // overwrites it with the stem, so BE-Neg with an animate subject becomes ina- in class 2.
        SetBufferText(be->text, c.be);
        ApplyParticleAndPredicateRules(root.get());
        EXPECT_EQ(*be->text, c.text) << c.be << c.animate;
        EXPECT_EQ(be->conjugationClass, c.conjugation);
    }
}

TEST_F(ParticleRulesTest, SubjectParticles) {
    // A pattern with a GONE node between NP and BE still matches and gives "ha".
    EXPECT_EQ(Apply("Q0(NP'(N Nom) NP'(N) GONE BE)"), "Q0(NP'(N Nom:ha) NP'(N) GONE BE)");
    // A particle that already has a text keeps it.
    EXPECT_EQ(Apply("Q0(NP'(N Nom:mo) NP'(N) BE)"), "Q0(NP'(N Nom:mo) NP'(N) BE)");
    // Subordinate clauses give "ga", but not a "Q1".
    EXPECT_EQ(Apply("LISTING(RC1(NP'(N Nom)))"), "LISTING(RC1(NP'(N Nom:ga)))");
    EXPECT_EQ(Apply("LISTING(Q1(NP'(N Nom)))"), "LISTING(Q1(NP'(N Nom)))");
    // The topic particle: a pronoun gives "ha", a plain noun "ga".
    EXPECT_EQ(Apply("LISTING(NP(NP(PRN)) Nom)"), "LISTING(NP(NP(PRN)) Nom:ha)");
    EXPECT_EQ(Apply("LISTING(NP(NP(N)) Nom)"), "LISTING(NP(NP(N)) Nom:ga)");
    // An article decides by its third feature: "1" (definite) gives "ha".
    for (const char* features : {"__1", "__2"}) {
        GenerationTree root = trees.Tree("LISTING(NP(NP(ART N)) Nom)");
        // The path runs from LISTING through the outer and the inner NP to ART.
        root->firstChild->firstChild->firstChild->SetFeatureString(0, features);
        ApplyParticleAndPredicateRules(root.get());
        EXPECT_EQ(*LastChild(root.get())->text, features[2] == '1' ? "ha" : "ga");
    }
}

TEST_F(ParticleRulesTest, TenseNodesNeedATenseMark) {
    GenerationTree past = trees.Tree("S(NP VPI(VT01))");
    // The 2 in second position brings about Tns(Past) at the end of S. The same tree without it
    // gets no Tns node at all.
    LastChild(past.get())->firstChild->SetFeatureString(0, "_2");
    ApplyParticleAndPredicateRules(past.get());
    EXPECT_EQ(Show(past.get()), "S(NP VPI(VT01) Tns(Past))");

    EXPECT_EQ(Apply("S(NP VPI(VT01))"), "S(NP VPI(VT01))");
}

TEST_F(ParticleRulesTest, ObjectMarkerBeforeTheVerb) {
    // The object gains a level: its old content moves into an inner NP with Acc beside it, and the
    // outer NP keeps its place before the verb. %N sets the noun's Japanese category, which the
    // printed form leaves out.
    EXPECT_EQ(Apply("VPI(NP(N%N:inu) VT01)"), "VPI(NP(NP(N:inu) Acc:-wo) VT01)");
}

TEST_F(ParticleRulesTest, NegationAndTheForPreposition) {
    // NEG is put after the VP as its sibling, and NEG-ADV stays inside.
    EXPECT_EQ(Apply("LISTING(VP(NEG-ADV VT01))"), "LISTING(VP(NEG-ADV VT01) NEG)");
    EXPECT_EQ(Apply("LISTING(NCOMP(PREP))"), "LISTING(NCOMP(PREP))");
    GenerationTree forPrep = trees.Tree("LISTING(NCOMP(PREP))");
    // Only the feature string tells this PREP from the one above that is kept; with "for" the node
    // is removed and NCOMP stays, empty.
    forPrep->firstChild->firstChild->SetFeatureString(0, "for");
    ApplyParticleAndPredicateRules(forPrep.get());
    EXPECT_EQ(Show(forPrep.get()), "LISTING(NCOMP)");
}

TEST_F(ParticleRulesTest, MatchTreePatternPassesOverSkipCategories) {
    GenerationTree root = trees.Tree("LISTING(NP' 5SKIP NP'(N) CLOSEQ BE)");
    std::vector<GenerationNode*> matched;
    ASSERT_TRUE(MatchTreePattern(root->firstChild, SubjectPatterns()[0], &matched));
    // 5SKIP and CLOSEQ are passed over without being recorded, so the three entries are the two
    // NP' and BE.
    EXPECT_EQ(matched.size(), 3u);
    EXPECT_EQ(matched[2], LastChild(root.get()));
    // ADV is not a category to pass over, so it breaks the match between the two NP'.
    GenerationTree blocked = trees.Tree("LISTING(NP' ADV NP' BE)");
    EXPECT_FALSE(MatchTreePattern(blocked->firstChild, SubjectPatterns()[0]));
}

TEST_F(ParticleRulesTest, GlomMarksOnlyWhenNotShown) {
    GenerationTree root = trees.Tree("GLOMTOP(GLOM GLOM GLOM)");
    // The same tree serves both calls, so the call with 1 must leave the nodes without text for
    // the call with 0 to fill.
    MarkGlomBoundaries(root.get(), 1);
    EXPECT_EQ(Show(root.get()), "GLOMTOP(GLOM GLOM GLOM)");
    MarkGlomBoundaries(root.get(), 0);
    EXPECT_EQ(Show(root.get()), "GLOMTOP(GLOM:\x81\x61 GLOM:\x81\x61 GLOM:\x81\x61)");
}

// The whole order on a small tree: grammar, conversion, particles, number units.
TEST_F(ParticleRulesTest, PassOrderRunsEveryStage) {
    test::GrammarBuilder builder;
    int clause = builder.AddRule({{kLineChild, {}}, {kLineChild, {}}}, {}, {{0xFFFF, ""}, {1, ""}});
    int number = builder.AddRule({{kLineChild, {}}, {kLineChild, {}}});
    GenerationTree root = trees.Tree("S#" + std::to_string(clause) + "(VPI(BE:BE) NP#" + std::to_string(number) +
                                     "(DECINUMBER=15 NUMBER1000=thousand:sen))");
    // Set by hand because the notation takes ASCII text only, and this is a double-byte 15.
    SetBufferText(root->firstChild->nextSibling->firstChild->text, "\x82\x50\x82\x54");
    GenerationPassContext context;
    // The context keeps pointers, so the grammar and the rule table must outlive both runs.
    context.grammar = &builder.grammar;
    // No transfer rules: the built-in ones are the language's and would finish the predicate.
    const TransferRuleTable noRules;
    context.transferRules = &noRules;
    RunGenerationPasses(root.get(), context);
    // 15 times 1000 is 15000, written as one ten-thousand and five thousand. The whole text goes
    // into DECINUMBER, and NUMBER1000 keeps an empty text, shown as a bare colon.
    EXPECT_EQ(Show(root.get()), "S(NP(DECINUMBER:\x82\x50\x96\x9c\x82\x54\x90\xe7 NUMBER1000:) VPI(BE:ar-))");

    GenerationTree flat = trees.Tree("GLOMTOP(GLOM GLOM)");
    // The context is reused with its grammar and table; only this flag differs for the second
    // tree.
    context.flatReading = true;
    RunGenerationPasses(flat.get(), context);
    EXPECT_EQ(Show(flat.get()), "GLOMTOP(GLOM:\x81\x61 GLOM:\x81\x61)");
}

}  // namespace
}  // namespace mv
