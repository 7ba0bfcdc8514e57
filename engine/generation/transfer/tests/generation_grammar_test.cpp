/*
 * Checks how a generation grammar reshapes a tree: rules are written into a GrammarBuilder, the
 * tree notation names them by number after #, and the printed result is compared. A rule therefore
 * has to be added before the tree that names it is parsed. Noun features, traces and
 * parse-internal nodes are tested by calling their pass directly, without the rules being applied
 * first. The table tests serialise a small grammar and load it back, whole and damaged, and load
 * the built-in tables.
 */
#include <gtest/gtest.h>

#include "engine/base/diagnostic_text_buffers.h"
#include "engine/generation/transfer/compiled_table_reader.h"
#include "engine/generation/transfer/generation_grammar.h"
#include "engine/generation/transfer/transfer_rule_table.h"
#include "engine/generation/transfer/tests/grammar_builder.h"
#include "engine/generation/transfer/tree_edits.h"
#include "engine/generation/transfer/tests/tree_notation.h"

namespace mv {
namespace {

using test::GrammarBuilder;
using test::Show;

class GenerationGrammarTest : public ::testing::Test {
protected:
    // The printed form leaves out rule numbers, so expected strings carry no #.
    std::string Apply(const std::string& tree) {
        GenerationTree root = trees.Tree(tree);
        ApplyGenerationGrammar(root.get(), builder.grammar);
        return Show(root.get());
    }
    GrammarBuilder builder;
    test::TreeNotation trees;
};

TEST_F(GenerationGrammarTest, RelativeClauseWithWhereIsRegrouped) {
    // Laid out in order, the lines read ADVP/1 RCOMP4where S0/2 NP VPI/2 VPI LOC/1 <e>. A count
    // takes that many following units, so the new VPI holds the old one and LOC(<e>), and S0 holds
    // NP and the new VPI. Position 24 supplies <e> where the other lines supply a child.
    int rule = builder.AddRule({{kLineChild, {{"ADVP", 1}}},
                                {kLineChild, {{"S0", 2}}},
                                {kLineChild, {{"VPI", 2}}},
                                {24, {{"LOC", 1}}}});
    EXPECT_EQ(Apply("RC1d#" + std::to_string(rule) + "(RCOMP4where NP VPI)"),
              "RC1d(ADVP(RCOMP4where) S0(NP VPI(VPI LOC(<e>))))");
}

TEST_F(GenerationGrammarTest, ItemsOfTheFirstLineComeFirstAndMissingChildrenBecomeGone) {
    // Three child lines meet one child: the first gives Nom and NP, the other two give GONE, and
    // the last line's Acc closes the sequence.
    int rule = builder.AddRule({{kLineChild, {{"Nom"}}}, {kLineChild, {}}, {kLineChild, {}}}, {{"Acc"}});
    EXPECT_EQ(Apply("S#" + std::to_string(rule) + "(NP)"), "S(Nom NP GONE GONE Acc)");
}

TEST_F(GenerationGrammarTest, NestedItemsBuildThreeLevels) {
    // Sequence: S0/2, A, VPI/2, B, C -> S0(A VPI(B C)).
    int rule = builder.AddRule({{kLineChild, {{"S0", 2}}}, {kLineChild, {{"VPI", 2}}}, {kLineChild, {}}});
    EXPECT_EQ(Apply("S#" + std::to_string(rule) + "(NP ADVP N)"), "S(S0(NP VPI(ADVP N)))");
}

TEST_F(GenerationGrammarTest, ChildrenBeyondTheRuleKeepTheirPlaceAtTheEnd) {
    // VPI/1 takes NP. ADVP has no line of its own and must stay in S rather than be lost.
    int rule = builder.AddRule({{kLineChild, {{"VPI", 1}}}});
    EXPECT_EQ(Apply("S#" + std::to_string(rule) + "(NP ADVP)"), "S(VPI(NP) ADVP)");
}

TEST_F(GenerationGrammarTest, TemporaryAndInternalNodesAreDissolved) {
    int rule = builder.AddRule({{kLineChild, {{"@SMALLS", 1}}}, {kLineChild, {}}});
    EXPECT_EQ(Apply("S#" + std::to_string(rule) + "(NP ADVP)"), "S(NP ADVP)");

    GenerationTree tree = trees.Tree("S(NP(N) VPI(BE))");
    // The codes are set after parsing. Nodes 15001 and 15002 give way to their children in place,
    // while the same shape with its named categories stays whole, so the code decides and not the
    // structure.
    tree->firstChild->categoryCode = 15001;
    LastChild(tree.get())->categoryCode = 15002;
    DissolveParseInternalNodes(tree.get());
    EXPECT_EQ(Show(tree.get()), "S(N BE)");
    GenerationTree plain = trees.Tree("S(NP(N) VPI(BE))");
    DissolveParseInternalNodes(plain.get());
    EXPECT_EQ(Show(plain.get()), "S(NP(N) VPI(BE))");
}

TEST_F(GenerationGrammarTest, GrammarNounPhrasesInheritTheFirstMarkedNounFeatures) {
    GenerationTree tree = trees.Tree("NP!(ADJ N N)");
    GenerationNode* first = tree->firstChild->nextSibling;
    first->semanticSlots[0].flags = 0x03;
    first->semanticSlots[0].atoms[0] = 7;
    first->nextSibling->semanticSlots[0].flags = 0x02;
    first->nextSibling->semanticSlots[0].atoms[0] = 9;
    InheritNounFeatures(tree.get());
    // Combining the flags of both nouns would also give 0x03, so it is atom 7 that rules out the
    // second noun.
    EXPECT_EQ(tree->semanticSlots[0].flags & 0x07, 0x03);
    EXPECT_EQ(tree->semanticSlots[0].atoms[0], 7);
}

TEST_F(GenerationGrammarTest, TracesAreResolvedOneByOne) {
    GenerationTree tree = trees.Tree("S(RC1(ADVP S0(NP VPI(<e>))) RC1(NP S0(N VPI(<e>))))");
    // Each <e> takes the first child of its own RC1, ADVP in one and NP in the other, and RCOMP is
    // left where that child stood.
    ResolveGrammarTraces(tree.get(), builder.grammar);
    EXPECT_EQ(Show(tree.get()), "S(RC1(RCOMP S0(NP VPI(ADVP))) RC1(RCOMP S0(N VPI(NP))))");

    GenerationTree clause = trees.Tree("S(VPI(<t4>) S1!(NP))");
    MoveClauseIntoT4(clause.get());
    EXPECT_EQ(Show(clause.get()), "S(VPI(S1(NP)))");
}

TEST_F(GenerationGrammarTest, SlotsAreFilledInTheirScopeOrLeftWithADiagnostic) {
    GenerationTree filled = trees.Tree("S(AUX <t3> VPI)");
    ResolveGrammarTraces(filled.get(), builder.grammar);
    EXPECT_EQ(Show(filled.get()), "S(AUX VPI)");

    int rule = builder.AddRule({{kLineChild, {}}}, {}, {}, 417);
    GenerationTree empty = trees.Tree("S#" + std::to_string(rule) + "(NP <t2>)");
    ResolveGrammarTraces(empty.get(), builder.grammar);
    EXPECT_EQ(Show(empty.get()), "S(NP <t2>)");
    EXPECT_EQ(CurrentDiagnosticTexts().message, "nothing to fill <t2> (grammar line 417)");
}

TEST(GenerationGrammarTablesTest, RoundTripsAndRefusesMalformedTables) {
    GrammarBuilder builder;
    // A new grammar already holds rule 0, so this one is number 1 and the table counts two. The
    // two lines given and the closing line make three.
    builder.AddRule({{kLineChild, {{"S0", 2}}}, {24, {}}}, {}, {{0xFFFF, ""}, {3, "VPI"}});
    std::vector<unsigned char> bytes = builder.grammar.Serialise();
    GenerationGrammar loaded = GenerationGrammar::Load(bytes);
    ASSERT_EQ(loaded.rules.size(), 2u);
    EXPECT_EQ(loaded.Lines(*loaded.Rule(1)).size(), 3u);
    EXPECT_EQ(loaded.Steps(*loaded.Rule(1))[1].code, 3);

    // Each change is made to a fresh copy, so the exception comes from that one damage alone.
    auto refused = [&](auto change) {
        GenerationGrammar broken = builder.grammar;
        change(broken);
        EXPECT_THROW(GenerationGrammar::Load(broken.Serialise()), MalformedTable);
    };
    refused([](GenerationGrammar& g) { g.rules[1].lineCount = 0; });
    refused([](GenerationGrammar& g) { g.rules[1].lineCount = 15; });
    refused([](GenerationGrammar& g) { g.rules[1].firstLine = 60000; });
    refused([](GenerationGrammar& g) { g.rules[1].firstStep = 7; });
    refused([](GenerationGrammar& g) { g.lines[1].firstItem = 99; });
    refused([](GenerationGrammar& g) { g.items[1].nestCount = 6; });
    refused([](GenerationGrammar& g) { g.lines[3].position = 21; });  // the last line holds no child

    std::vector<unsigned char> truncated(bytes.begin(), bytes.end() - 3);
    EXPECT_THROW(GenerationGrammar::Load(truncated), MalformedTable);
    // The length must fit exactly: a single byte left over is refused just like missing ones.
    std::vector<unsigned char> longer = bytes;
    longer.push_back(0);
    EXPECT_THROW(GenerationGrammar::Load(longer), MalformedTable);
    EXPECT_THROW(GenerationGrammar::Load({}), MalformedTable);
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

TEST(BuiltInTablesTest, TheCompiledInTablesLoad) {
    const GenerationGrammar& grammar = BuiltInGenerationGrammar();
    // Rule 0 exists even in an empty grammar, so only a count above 1 shows that real rules were
    // loaded.
    EXPECT_GT(grammar.rules.size(), 1u);
    EXPECT_NO_THROW(BuiltInTransferRules());
}

}  // namespace
}  // namespace mv
