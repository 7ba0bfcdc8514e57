/*
 * Checks the conversion codes that rearrange a node's children, first applied directly, then as
 * steps of a grammar rule. In the pass tests GrammarBuilder adds a rule and returns its number,
 * which the tree notation attaches to the root after "#"; RunConversionPass finds the steps
 * through it.
 */
#include <gtest/gtest.h>

#include "engine/generation/transfer/conversion_codes.h"
#include "engine/generation/transfer/conversion_pass.h"
#include "engine/generation/transfer/tests/grammar_builder.h"
#include "engine/generation/transfer/tests/tree_notation.h"

namespace mv {
namespace {

using test::GrammarBuilder;
using test::Show;

class ConversionTest : public ::testing::Test {
protected:
    std::string Convert(const std::string& tree, int code) {
        GenerationTree root = trees.Tree(tree);
        ApplyConversionCode(root.get(), code, source);
        return Show(root.get());
    }
    test::TreeNotation trees;
    // Stands in for the English source and returns the word range it was asked for, so a test can
    // see which words a code requested.
    BracedSourceText source = [](int first, int last) {
        return "{w" + std::to_string(first) + "-w" + std::to_string(last) + "}";
    };
};

// Code 3 reverses three children, 109 keeps the middle one, 60 wraps the first in a new NP with a
// particle, and 42 moves the second into the first as its last child.
TEST_F(ConversionTest, CodesReorderDropAndWrap) {
    struct Case {
        const char* tree;
        int code;
        const char* result;
    } cases[] = {
        {"S(N:A N:B N:C)", 3, "S(N:C N:B N:A)"},
        {"S(N:A N:B N:C)", 109, "S(N:B)"},
        {"S(N:A N:B)", 1, "S(N:B N:A)"},
        {"S(NP(N:a) N:X)", 60, "S(NP(NP(N:a) Nom_ga) N:X)"},
        {"S(NP(N:a) N:X N:Y)", 62, "S(NP(NP(N:a) Nom) N:X N:Y)"},
        {"S(N:A(N:a1 N:a2) N:B)", 42, "S(N:A(N:a1 N:a2 N:B))"},
        {"S(N:A N:B N:C)", 41, "S(N:A(N:B) N:C)"},
        {"S(N:A N:B)", 999, "S(N:A N:B)"},  // unknown: nothing happens
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.tree, c.code), c.result) << c.code;
}

// Code 3 takes exactly three terms. With two or four the children are lost, while an unknown code
// leaves them alone.
TEST_F(ConversionTest, WrongNumberOfTermsLeavesTheNodeWithoutChildren) {
    EXPECT_EQ(Convert("S(N:A N:B)", 3), "S");
    EXPECT_EQ(Convert("S(N:A N:B N:C N:D)", 3), "S");
}

TEST_F(ConversionTest, SourceTextCodeWritesTheBracedEnglish) {
    GenerationTree root = trees.Tree("NP(N:a N:b N:c)");
    root->lastWord = 6;
    // The first word is lastWord minus spanLength, 6 - 2 = 4, so a length of 2 covers three words.
    root->spanLength = 2;
    ApplyConversionCode(root.get(), 900, source);
    EXPECT_EQ(Show(root.get()), "NP:{w4-w6}");
}

TEST(ConversionCodeTableTest, HoldsTheCodesWithTheirShapes) {
    EXPECT_EQ(FindConversionCode(3)->terms, 3);
    EXPECT_EQ(FindConversionCode(900)->terms, kSourceTextTerms);
    EXPECT_STREQ(FindConversionCode(67)->text, "Dat_ni");
    EXPECT_EQ(FindConversionCode(119)->outputs[5], 2);
    EXPECT_EQ(FindConversionCode(42)->wrapCount, 1);
    // The numbering has gaps, so a lookup can return null and its result needs a check.
    EXPECT_EQ(FindConversionCode(0), nullptr);
    EXPECT_EQ(FindConversionCode(106), nullptr);
}

class ConversionPassTest : public ConversionTest {
protected:
    GrammarBuilder builder;
};

TEST_F(ConversionPassTest, StepsAfterTheSeparatorRunInPassOne) {
    // The step 0xFFFF is the separator. Nothing stands before it, so pass 0 changes nothing and
    // pass 1 does the swap.
    int rule = builder.AddRule({{kLineChild, {}}, {kLineChild, {}}}, {}, {{0xFFFF, ""}, {1, ""}});
    GenerationTree root = trees.Tree("S#" + std::to_string(rule) + "(N:A N:B)");
    RunConversionPass(root.get(), 0, builder.grammar, source);
    EXPECT_EQ(Show(root.get()), "S(N:A N:B)");
    RunConversionPass(root.get(), 1, builder.grammar, source);
    EXPECT_EQ(Show(root.get()), "S(N:B N:A)");
}

TEST_F(ConversionPassTest, StepsFindGrammarNodesInOrderAndStopWhenOneIsMissing) {
    // Each named step takes the next node of that name, so the same name three times reaches three
    // different nodes. The unnamed last step would act on the root itself.
    int rule = builder.AddRule({{kLineChild, {}}}, {}, {{1, "VPI"}, {1, "VPI"}, {1, "VPI"}, {1, ""}});
    GenerationTree root = trees.Tree("S#" + std::to_string(rule) + "(VPI!(N:a N:b) VPI!(N:c N:d) VPI(N:e N:f))");
    RunConversionPass(root.get(), 0, builder.grammar, source);
    // The third VPI is not made by the grammar: the steps stop before the last one.
    EXPECT_EQ(Show(root.get()), "S(VPI(N:b N:a) VPI(N:d N:c) VPI(N:e N:f))");
}

TEST_F(ConversionPassTest, UnknownCodeInAStepLetsTheNextStepsRun) {
    // An unknown code is merely skipped, whereas a node that is not found ends the steps.
    int rule = builder.AddRule({{kLineChild, {}}}, {}, {{555, ""}, {1, ""}});
    GenerationTree root = trees.Tree("S#" + std::to_string(rule) + "(N:A N:B)");
    RunConversionPass(root.get(), 0, builder.grammar, source);
    EXPECT_EQ(Show(root.get()), "S(N:B N:A)");
}

}  // namespace
}  // namespace mv
