// Edge scoring and the semantic evaluator.
#include <gtest/gtest.h>

#include "engine/analysis/chart_parser.h"
#include "engine/analysis/edge_score.h"
#include "engine/analysis/grammar_tables.h"
#include "engine/analysis/semantic_evaluator.h"
#include "engine/analysis/tests/chart_fixture.h"
#include "engine/dictionary/semantic_features.h"

namespace mv {
const GrammarTables& ScoringTestGrammar();

namespace {

TEST(EdgeScore, ComponentTableAndWeights) {
    const EdgeScoreComponent* c = EdgeScoreComponents();
    EXPECT_STREQ(c[0].name, "rulep");
    EXPECT_FLOAT_EQ(c[0].weight, 0.178f);
    EXPECT_STREQ(c[6].name, "usertot");
    EXPECT_FLOAT_EQ(UserWeightBase(), 0.11f);
    WeightPercent w;
    w.Set(50);
    EXPECT_NEAR(w.weight, 0.055, 1e-9);
    w.Set(20);
    EXPECT_NEAR(w.weight, 0.022, 1e-9);
}

TEST(EdgeScore, CapitalizationTable) {
    struct Case {
        std::uint8_t flags;
        float upperKey;
        float lowerKey;
    };
    const Case cases[] = {
        {0x01 | 0x02 | 0x08, -8.0f, 0.0f},    // amid lower case, lower key matched: c = 8
        {0x01 | 0x02, 0.0f, -10.0f},          // c = -10
        {0x01 | 0x04 | 0x08, 0.0f, -1.5f},    // both initials matched
        {0x01 | 0x04, 0.0f, 0.0f},            // c = 0
        {0x01 | 0x08, -40.0f, 0.0f},          // c = 40
        {0x01, 0.0f, -5.0f},                  // c = -5
        {0x08, 0.0f, 0.0f},                   // not capitalised
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CapitalizationScore(c.flags, true), c.upperKey) << int(c.flags);
        EXPECT_FLOAT_EQ(CapitalizationScore(c.flags, false), c.lowerKey) << int(c.flags);
    }
}

TEST(EdgeScore, RulePreferenceFollowsTheVariantOptions) {
    testing::ChartFixture chart;
    SentenceAnalysis& analysis = chart.Analysis();
    const GrammarTables& grammar = ScoringTestGrammar();
    EdgeScore score(analysis, grammar);
    // Rules by number (sorted by first daughter): 1 ADJP -> ADJ (both
    // variant records), 2 NP -> N (dialog only), 4 VP -> VI01 (none).
    ScoringRecord node;
    node.category = POSCodeOfName("NP");
    struct Case {
        std::uint8_t dialog, paren;
        std::uint16_t rule;
        float expected;
    };
    const Case cases[] = {
        {0, 0, 1, -3.0f}, {1, 0, 1, -1.0f}, {1, 1, 1, 1.0f}, {0, 1, 1, 1.0f},
        {1, 0, 2, -0.5f}, {1, 1, 2, -2.0f},  // a dialog record but no paren_at_end: the default
        {1, 0, 4, -0.5f},
    };
    for (const Case& c : cases) {
        analysis.optionBytes[0] = c.dialog;
        analysis.optionBytes[1] = c.paren;
        EXPECT_FLOAT_EQ(score.RulePreference(node, c.rule), c.expected) << c.rule << int(c.dialog) << int(c.paren);
    }
    // Intermediate categories get no rule preference; the comma mark -5.
    EXPECT_FLOAT_EQ(score.RuleScore(3, 15000), 0.0f);
    node.flags = ScoringRecord::kCommaMark;
    analysis.optionBytes[0] = analysis.optionBytes[1] = 0;
    EXPECT_FLOAT_EQ(score.RulePreference(node, 4), -5.5f);
    node.flags = ScoringRecord::kLexical;
    node.category = 12;  // CAPSEQ
    EXPECT_FLOAT_EQ(score.RulePreference(node, 4), 2.0f);
}

TEST(SemanticEvaluator, LiteralsAndReflexives) {
    testing::ChartFixture chart;
    SemanticEvaluator evaluator(chart.Analysis(), ScoringTestGrammar());
    // A restriction against a plain slot matches literals only.
    SemanticSlot restriction;
    restriction.flags = 0x04;
    std::strcpy(restriction.words[0], "!x");
    SemanticSlot filler;
    std::strcpy(filler.words[0], "x");
    EXPECT_FLOAT_EQ(evaluator.MatchSlots(restriction, filler, 0), 7.0f);
    std::strcpy(filler.words[0], "y");
    EXPECT_FLOAT_EQ(evaluator.MatchSlots(restriction, filler, 0), -40.0f);
    std::strcpy(restriction.words[0], "y");
    EXPECT_FLOAT_EQ(evaluator.MatchSlots(restriction, filler, 0), 1.5f);
    // "reflex" in a restriction: -40 in the literal-only case.
    restriction.atoms[0] = 356;
    EXPECT_FLOAT_EQ(evaluator.MatchSlots(restriction, filler, 0), 1.5f - 40.0f);
    // The word itself against a restriction compares codes: none related
    // gives 0 whatever the literals.
    filler.flags = 0x02;
    restriction.atoms[0] = 0;
    EXPECT_FLOAT_EQ(evaluator.MatchSlots(filler, restriction, 0), 0.0f);
    // Neither a restriction nor a filler: nothing to match.
    SemanticSlot none;
    EXPECT_FLOAT_EQ(evaluator.MatchSlots(none, none, 0), 0.0f);
}

TEST(SemanticEvaluator, SimilarityThroughCommonRelations) {
    testing::ChartFixture chart;
    const GrammarTables& grammar = ScoringTestGrammar();
    SemanticEvaluator evaluator(chart.Analysis(), grammar);
    const int human = SemanticAtomCode("human"), animal = SemanticAtomCode("animal"),
              food = SemanticAtomCode("food");
    int common = 0;
    // human and animal share "animate" (second measure: weight x factor).
    EXPECT_GT(evaluator.Similarity(human, animal, &common, true, 2), kNoRelation);
    EXPECT_EQ(common, SemanticAtomCode("animate"));
    EXPECT_EQ(evaluator.Similarity(human, food, &common, true, 2), kNoRelation);
    // "any" in the filler keeps a negative similarity from counting.
    SemanticSlot restriction;
    restriction.flags = 0x04;
    restriction.atoms[0] = static_cast<std::int16_t>(human);
    SemanticSlot filler;
    filler.flags = 0x02;
    filler.atoms[0] = static_cast<std::int16_t>(animal);
    const float plain = evaluator.MatchSlots(filler, restriction, 0);
    EXPECT_LT(plain, 0.0f);
    filler.atoms[1] = 50;  // any
    EXPECT_FLOAT_EQ(evaluator.MatchSlots(filler, restriction, 0), 0.0f);
}

TEST(SemanticEvaluator, RulesCompareAndCopySlots) {
    // The scoring grammar's S -> NP VP compares NP's N with VP's SUBJ and
    // penalises a mismatch (operation 10 on the OBJ2 slots: equal, no cost).
    testing::ChartFixture chart;
    chart.Load({{"cats", {{"N", {"", "", ""}}}}, {"sleep", {{"VI01", {"", "", ""}}}}});
    EXPECT_EQ(ChartParser(chart.Analysis(), ScoringTestGrammar()).Parse(), 0);
    const ParseTreeNode* root = chart.Analysis().forest.Roots();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->record.category, 42);
}

TEST(SemanticEvaluator, SlotTestsForGeneration) {
    SemanticSlot slot;
    slot.atoms[0] = static_cast<std::int16_t>(SemanticAtomCode("human"));
    EXPECT_TRUE(SlotSatisfiesFeatureCodes(slot, "human"));
    EXPECT_FALSE(SlotSatisfiesFeatureCodes(slot, "food"));
    EXPECT_TRUE(SlotSatisfiesFeatureCodes(slot, "-food"));
    EXPECT_FALSE(SlotSatisfiesFeatureCodes(slot, "human -human"));
    EXPECT_TRUE(SlotSatisfiesFeatureCodes(slot, ""));
    EXPECT_TRUE(FeatureRecordHasCode(slot, static_cast<std::uint16_t>(SemanticAtomCode("food") | 0x8000)));
}

}  // namespace
}  // namespace mv
