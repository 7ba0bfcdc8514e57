// The rule passes as the engine runs them: installed into the generate step,
// over a tree built from a parse forest, written out as Japanese text.
#include <gtest/gtest.h>

#include "engine/generation/generation_tree_builder.h"
#include "engine/generation/japanese_generation.h"
#include "engine/generation/tests/fake_analysis.h"
#include "engine/generation/tests/test_lexicon.h"
#include "engine/generation/transfer/generation_passes.h"

namespace mv {
namespace {

using testing::Code;
using testing::FakeAnalysis;
using testing::TestLexicon;

class GenerationChainTest : public ::testing::Test {
protected:
    GenerationChainTest() { InstallTransferPasses(); }
    ~GenerationChainTest() override { InstallGenerationPasses(nullptr); }
    TestLexicon lexicon;
};

TEST_F(GenerationChainTest, NumberUnitsReachTheOutputText) {
    // "15 thousand": S over a parse-internal node joining the number and its unit.
    FakeAnalysis analysis({"15", "thousand"});
    analysis.flags = kAnalysisUnscored;
    const auto number = lexicon.Add("15", "DECINUMBER", "\x82\x50\x82\x54", 134);  // １５
    const auto unit = lexicon.Add("thousand", "NUMBER1000", "sen", 134);
    const ForestNodeRef root = analysis.AddNode(Code("S"), 1, 1);
    const ForestNodeRef joint = analysis.AddNode(15000, 1, 1);
    const ForestNodeRef first = analysis.AddWord(Code("DECINUMBER"), 0);
    const ForestNodeRef second = analysis.AddWord(Code("NUMBER1000"), 1);
    analysis.SetReading(first, number.finePOS, number.paraphrase);
    analysis.SetReading(second, unit.finePOS, unit.paraphrase);
    analysis.Derive(joint, first, second, 0.0f);
    analysis.Derive(root, joint, nullptr, 0.0f);
    analysis.AddRoot(root);

    ScoreGraph graph(analysis);
    SentenceText sentence = GenerateSentenceText(analysis, graph);
    EXPECT_EQ(sentence.text, "\x82\x50\x96\x9c\x82\x54\x90\xe7");  // １万５千
}

}  // namespace
}  // namespace mv
