/*
 * Checks in one long test that SentenceAnalysisView presents a SentenceAnalysis in the terms the
 * generation side uses. Options, words, chart cells and a one-node forest are filled in by hand;
 * the view is then created over them and read back. Flags, cell positions and option numbers
 * change form on the way, and the expectations pin those conversions down.
 */
#include "engine/generation/sentence_analysis_view.h"

#include <gtest/gtest.h>

#include "engine/generation/tests/test_lexicon.h"

namespace mv {
namespace {

using testing::TestLexicon;
using testing::TestWord;

TEST(SentenceAnalysisView, ReadsTheChartOptionsAndForestOfTheAnalysis) {
    TestLexicon lexicon;
    const TestWord word = lexicon.Add("dog", "N", "inu", 134, 5);
    TranslationOptions options;
    options.properNounMode = 12;
    options.showArts = true;
    options.formality = 22;
    options.digitMode = 1;
    options.auxVerbChoices[0] = 7;
    options.subjectDomains[0] = true;
    // The first two switches come back from the view as honourPriority2 (off) and honourPriority5
    // (on).
    SentenceAnalysis analysis(options, AnalysisSwitches{false, true, false}, lexicon.Dictionary());
    for (const char* text : {"a", "dog"}) {
        WordRecord record;
        record.text = text;
        // Leaves one blank between words: "a" is at 0-1, so "dog" starts at 1 + 1 = 2.
        record.start = analysis.words.empty() ? 0 : static_cast<std::uint16_t>(analysis.words.back().end + 1);
        record.end = static_cast<std::uint16_t>(record.start + record.text.size());
        analysis.words.push_back(record);
    }
    analysis.wordCount = 2;
    analysis.cells.resize(CellCount(2));
    SpanCell& both = analysis.Cell(0, 1);
    both.setPOSType = 0x8000 | 65;  // a noun-phrase setting whose flag keeps the English
    analysis.Cell(1, 1).restrictedReading = word.finePOS;

    ParseTreeNode* node = analysis.forest.NewNode();
    node->record.category = 22;
    // The view spreads these three flags over two fields: lexical and marked span in flags, the
    // learned weight as 0x01 in flags2.
    node->record.flags = ScoringRecord::kLexical | ScoringRecord::kMarkedSpan | ScoringRecord::kLearnedWeight;
    node->record.finePOS = word.finePOS;
    node->record.paraphrase = word.paraphrase;
    node->record.spanEnd = 1;
    NodeAlternative* alternative = analysis.forest.NewAlternative();
    alternative->id = analysis.forest.NextId();
    alternative->rule = 0x8005;
    node->alternatives = alternative;
    analysis.forest.SetRoots(node);
    analysis.analysisFlags = SentenceAnalysis::kPreferMarkedReadings | SentenceAnalysis::kWordByWordBuilt;

    SentenceAnalysisView view(analysis);
    EXPECT_EQ(view.AnalysisFlags(), kAnalysisUnscored | kAnalysisFlatReading);
    // Nodes and alternatives share one numbering: the node is record 0 and its alternative record
    // 1.
    EXPECT_EQ(view.RecordCount(), 2u);
    const ForestNodeRef root = view.FirstRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(view.NextRoot(root), nullptr);
    const ForestNodeFacts facts = view.NodeFacts(root);
    EXPECT_EQ(facts.flags, kForestLexical | kForestNameSpan);
    EXPECT_EQ(facts.flags2, 0x01);
    EXPECT_EQ(facts.lastWord, 1);
    EXPECT_EQ(facts.record, 0u);
    ASSERT_TRUE(view.Reading(root));
    const DerivationFacts derivation = view.DerivationFactsOf(view.FirstDerivation(root));
    EXPECT_EQ(derivation.record, 1u);
    EXPECT_EQ(view.GenerationRuleOf(derivation.rule), 5);  // the comma mark is no part of the number
    EXPECT_EQ(view.Word(1).text, "dog");
    EXPECT_EQ(view.Word(1).start, 2);

    // Cell takes the first and last word, but the view takes span length and last word. Cell(0, 1)
    // is therefore read as (1, 1), and Cell(1, 1) further down as (0, 1).
    EXPECT_TRUE(view.CellKeepsSource(1, 1));
    EXPECT_EQ(view.CellKind(1, 1), 65);
    EXPECT_FALSE(view.CellKeepsSource(0, 1));
    EXPECT_FALSE(view.CellKeepsSource(5, 9));  // no such cell
    EXPECT_TRUE(view.RememberedFinePOS(0, 1));
    EXPECT_FALSE(view.RememberedFinePOS(0, 0));
    EXPECT_EQ(view.BracedSourceText(0, 1), "{a dog}");  // no tokens: the words' texts

    const GenerationSwitches switches = view.Switches();
    EXPECT_EQ(switches.properNouns, 12);
    EXPECT_TRUE(switches.showArticles);
    EXPECT_FALSE(switches.honourPriority2);
    EXPECT_TRUE(switches.honourPriority5);
    EXPECT_EQ(switches.politeness, 22);
    EXPECT_EQ(switches.widthMode, 1);
    EXPECT_EQ(switches.options[0], 7);
    EXPECT_EQ(switches.options[28] & 0xFF, 1);  // the first domain switch, option 30 of the rules
    // A priority-5 reading replaces a plain one only while its switch is on.
    const TestWord plain = lexicon.Add("dog", "N", "kenn", 134);
    // The two calls differ only in argument order: the answer is nonzero with the priority-5
    // reading first and zero with the plain one first.
    EXPECT_EQ(view.CompareRememberedChoice(plain.finePOS, word.finePOS), 0);
    EXPECT_NE(view.CompareRememberedChoice(word.finePOS, plain.finePOS), 0);
}

}  // namespace
}  // namespace mv
