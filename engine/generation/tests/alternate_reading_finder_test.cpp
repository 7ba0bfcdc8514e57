/*
 * Checks how a requested stretch of source or output text is widened to a phrase with more than
 * one reading, and how the sentence's readings are then listed. Each test builds a small forest by
 * hand, computes the base scores first and only then runs a finder on the graph. The finder leaves
 * its results in the shared graph, so a later search overwrites them and they are checked right
 * after each call.
 */
#include "engine/generation/alternate_reading_finder.h"

#include <gtest/gtest.h>

#include "engine/generation/generation_tree_builder.h"
#include "engine/generation/japanese_text_writer.h"
#include "engine/generation/tests/fake_analysis.h"
#include "engine/generation/tests/test_lexicon.h"

namespace mv {
namespace {

using testing::FakeAnalysis;

// "a b c": S over (P c); P over (a b) twice, with two scores; b has one reading.
struct PhraseForest {
    // One-letter words with one blank between them give the extents 0-1, 2-3 and 4-5, so P covers
    // 0-3 and S covers 0-5.
    FakeAnalysis analysis{{"a", "b", "c"}};
    ForestNodeRef a, b, c, p, s;
    DerivationRef better, worse;

    PhraseForest() {
        // Room for more than one score per list is needed, or the worse derivation of P would drop
        // out.
        analysis.scoresPerList = 20;
        a = analysis.AddWord(22, 0, 1.0f);
        b = analysis.AddWord(22, 1, 1.0f);
        c = analysis.AddWord(22, 2, 1.0f);
        p = analysis.AddNode(100, 1, 1);
        // A derivation adds its own score to those of its children: P gets 1 + 1 + 1 = 3 here and
        // 2.5 from the next one. S adds c's 1 and 0 of its own, which makes 4 and 3.5.
        better = analysis.Derive(p, a, b, 1.0f);
        worse = analysis.Derive(p, a, b, 0.5f);
        s = analysis.AddNode(42, 2, 2);
        analysis.Derive(s, p, c, 0.0f);
        analysis.AddRoot(s);
    }
};

TEST(FindRange, AOneReadingWordInsideATwoReadingPhraseFindsThePhrase) {
    PhraseForest forest;
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    AlternateReadingFinder finder(graph);
    EXPECT_EQ(finder.FindRange(2, 3, 0), 0);
    EXPECT_EQ(graph.rangeSet, 1);
    EXPECT_EQ(graph.rangeStart, 0);
    EXPECT_EQ(graph.rangeEnd, 3);

    // The phrase itself, with exact extents excluded: the sentence around it.
    AlternateReadingFinder exact(graph);
    // S has a single derivation but still counts as having two readings, because it inherits both
    // of P's scores.
    EXPECT_EQ(exact.FindRange(0, 3, kRangeExcludeExact), 0);
    EXPECT_EQ(graph.rangeEnd, 5);
    AlternateReadingFinder same(graph);
    EXPECT_EQ(same.FindRange(0, 3, 0), 0);
    EXPECT_EQ(graph.rangeEnd, 3);
    // A range past the sentence is clamped to it.
    AlternateReadingFinder whole(graph);
    EXPECT_EQ(whole.FindRange(0, 0xFFFF, 0), 0);
    // The clamped request is kept in the finder's own range, apart from the range of the phrase
    // found, which goes into the graph.
    EXPECT_EQ(whole.rangeEnd, 5);
}

// With a list length of 1, P keeps only its 3.0, so no node around b offers a choice and the
// graph's range stays unset.
TEST(FindRange, WithOneScorePerListNothingHasTwoReadings) {
    PhraseForest forest;
    forest.analysis.scoresPerList = 1;
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    AlternateReadingFinder finder(graph);
    EXPECT_EQ(finder.FindRange(2, 3, 0), kNoAlternates);
    EXPECT_EQ(graph.rangeSet, 0);
    // A target-side request without a generation tree has nothing to look at.
    EXPECT_EQ(finder.FindRange(0, 2, kRangeInTarget), kNoAlternates);
}

TEST(FindRange, ARangeOfTheOutputFindsThePhraseAroundItsWord) {
    PhraseForest forest;
    testing::TestLexicon lexicon;
    const testing::TestWord inu = lexicon.Add("a", "N", "inu", 134);
    const testing::TestWord ga = lexicon.Add("b", "N", "ga", 134);
    const testing::TestWord neru = lexicon.Add("c", "N", "ne-ru", 134);
    forest.analysis.SetReading(forest.a, inu.finePOS, inu.paraphrase);
    forest.analysis.SetReading(forest.b, ga.finePOS, ga.paraphrase);
    forest.analysis.SetReading(forest.c, neru.finePOS, neru.paraphrase);
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    // A search in the output needs this tree to find which node wrote which bytes, so it must be
    // stored in the graph before FindRange is called.
    graph.generationRoot = GenerationTreeBuilder(forest.analysis, graph).BuildGenerationTree();
    const std::string text = GenerateText(graph.generationRoot.get(), forest.analysis, kProperNounsBoth, false);
    // Five kana of two bytes each; the offsets below are bytes, not characters.
    ASSERT_EQ(text.size(), 10u);  // いぬがねる

    AlternateReadingFinder finder(graph);
    // The bytes of が: inside word b, whose phrase has two readings.
    ASSERT_EQ(finder.FindRange(4, 6, kRangeInTarget), 0);
    // The range is reported twice: as source offsets, where "a b" is 0-3, and as output bytes,
    // where the same phrase wrote the first three kana, 0-6.
    EXPECT_EQ(graph.rangeStart, 0);
    EXPECT_EQ(graph.rangeEnd, 3);
    EXPECT_EQ(graph.rangeNodeFound, 1);
    EXPECT_EQ(graph.rangeNodeStart, 0);
    EXPECT_EQ(graph.rangeNodeEnd, 6);
    // The whole output with its exact extent excluded: nothing around it.
    AlternateReadingFinder whole(graph);
    EXPECT_EQ(whole.FindRange(0, 10, kRangeInTarget | kRangeExcludeExact), kNoAlternates);
}

TEST(FindRange, OfTwoExtentsOfEqualLengthTheSmallerOverhangWins) {
    // "a b c d", range b: Q2 = "b c d" (overhang 4) is met first, then
    // Q1 = "a b c" (overhang 2), both of two readings and length 5.
    FakeAnalysis analysis({"a", "b", "c", "d"});
    analysis.scoresPerList = 20;
    const ForestNodeRef a = analysis.AddWord(22, 0, 1.0f), b = analysis.AddWord(22, 1, 1.0f);
    const ForestNodeRef c = analysis.AddWord(22, 2, 1.0f), d = analysis.AddWord(22, 3, 1.0f);
    const ForestNodeRef cd = analysis.AddNode(100, 1, 3);
    analysis.Derive(cd, c, d, 0.0f);
    const ForestNodeRef q2 = analysis.AddNode(101, 2, 3);
    analysis.Derive(q2, b, cd, 0.0f);
    // The second derivation, one point lower, is what gives the phrase its two readings; cd and ab
    // have one derivation each and offer no choice.
    analysis.Derive(q2, b, cd, -1.0f);
    const ForestNodeRef s1 = analysis.AddNode(42, 3, 3);
    analysis.Derive(s1, a, q2, 0.0f);
    const ForestNodeRef ab = analysis.AddNode(100, 1, 1);
    analysis.Derive(ab, a, b, 0.0f);
    const ForestNodeRef q1 = analysis.AddNode(101, 2, 2);
    analysis.Derive(q1, ab, c, 0.0f);
    analysis.Derive(q1, ab, c, -1.0f);
    const ForestNodeRef s2 = analysis.AddNode(42, 3, 3);
    analysis.Derive(s2, q1, d, 0.0f);
    // The order of the roots matters: s1 leads to Q2 first, so a search that kept the first phrase
    // of the shortest length would end with 2-7.
    analysis.AddRoot(s1);
    analysis.AddRoot(s2);
    ScoreGraph graph(analysis);
    graph.ComputeBaseScores();
    AlternateReadingFinder finder(graph);
    ASSERT_EQ(finder.FindRange(2, 3, 0), 0);
    // Q1 runs from 0 to 5 and leaves 2 bytes on each side of b, while Q2 runs from 2 to 7 and
    // leaves 4 after it. The sentences around them also have two readings but are 7 long.
    EXPECT_EQ(graph.rangeStart, 0);
    EXPECT_EQ(graph.rangeEnd, 5);
}

TEST(FindRange, KnownExtentsWidenTheRange) {
    PhraseForest forest;
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    // These extents are set by hand; the search takes them from the graph along with the forest.
    graph.extents = {Extent{2, 5}, Extent{0, 3}, Extent{0, 5}};
    AlternateReadingFinder finder(graph);
    // "b" lies in all three; the longest is the whole sentence.
    EXPECT_EQ(finder.FindRange(2, 3, 0), 0);
    EXPECT_EQ(finder.rangeStart, 0);
    EXPECT_EQ(finder.rangeEnd, 5);
}

// With N = 2 the scores 3.0 and 2.0 fill the list. Another 2.0 only ties with the last and is
// refused, while 2.5 beats it and pushes it out, leaving codes 1 and 4.
TEST(InsertTopEntry, HoldsAtMostNAndRefusesATieWithTheLast) {
    PhraseForest forest;
    forest.analysis.scoresPerList = 2;
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    AlternateReadingFinder finder(graph);
    EXPECT_TRUE(finder.InsertTopEntry(3.0f, 1, forest.p));
    EXPECT_TRUE(finder.InsertTopEntry(2.0f, 2, forest.p));
    EXPECT_FALSE(finder.InsertTopEntry(2.0f, 3, forest.p));
    EXPECT_TRUE(finder.InsertTopEntry(2.5f, 4, forest.p));
    EXPECT_EQ(finder.topCount, 2);
    EXPECT_EQ(finder.topEntries[0].code, 1);
    EXPECT_EQ(finder.topEntries[1].code, 4);
}

TEST(SelectTopReadings, PinsEachAnalysisOfTheRangeInTurn) {
    PhraseForest forest;
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    AlternateReadingFinder finder(graph);
    // The range must be found first, since the selection works on the nodes of that range.
    ASSERT_EQ(finder.FindRange(2, 3, 0), 0);
    std::uint16_t count = 0;
    EXPECT_EQ(finder.SelectTopReadings(count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(graph.readingCount, 2);
    EXPECT_EQ(graph.topSelected, 1);
    EXPECT_EQ(graph.topPinnedByWalk, 1);
    EXPECT_FLOAT_EQ(graph.topScores[0], 4.0f);
    EXPECT_FLOAT_EQ(graph.topScores[1], 3.5f);
    // The list is closed by kEndScore behind its last entry, which is why the arrays hold one more
    // than the longest list.
    EXPECT_EQ(graph.topScores[2], kEndScore);
    // A code is index << 5 | position, so 1 means the first root at position 1.
    EXPECT_EQ(graph.topCodes[1], 1);
    // Reading 1 goes through the first child at position 1, i.e. P's second reading.
    EXPECT_TRUE(graph.NodeRecord(forest.s).Has(kRecordPinned));
    // Here the index is 1 and the position 0: the second derivation of P, with the best scores of
    // its children.
    EXPECT_EQ(graph.NodeRecord(forest.p).Code(1), 1 << 5);

    // Choosing a reading records its number and drops the generation tree, which belonged to the
    // earlier choice.
    finder.ResetForReading(1);
    EXPECT_EQ(graph.chosenReading, 1);
    EXPECT_FALSE(graph.generationRoot);
}

TEST(SelectTopReadings, ReadingOrderTellsWhichTopEntryASortedPositionCameFrom) {
    // Two nodes of the range's extent: P1 (3.0) is the better analysis, but
    // the sentence through P2 (2.5) scores higher.
    FakeAnalysis analysis({"a", "b", "c"});
    analysis.scoresPerList = 20;
    const ForestNodeRef a = analysis.AddWord(22, 0, 1.0f), b = analysis.AddWord(22, 1, 1.0f);
    const ForestNodeRef c = analysis.AddWord(22, 2, 1.0f);
    const ForestNodeRef p1 = analysis.AddNode(100, 1, 1), p2 = analysis.AddNode(101, 1, 1);
    analysis.Derive(p1, a, b, 1.0f);
    analysis.Derive(p2, a, b, 0.5f);
    const ForestNodeRef s = analysis.AddNode(42, 2, 2);
    analysis.Derive(s, p1, c, 0.0f);
    // The bonus of 5 reverses the order: through P2 the sentence gets 2.5 + 1 + 5 = 8.5, through
    // P1 only 3 + 1 + 0 = 4.
    analysis.Derive(s, p2, c, 5.0f);
    analysis.AddRoot(s);
    ScoreGraph graph(analysis);
    graph.ComputeBaseScores();
    AlternateReadingFinder finder(graph);
    ASSERT_EQ(finder.FindRange(0, 3, 0), 0);
    std::uint16_t count = 0;
    finder.SelectTopReadings(count);
    ASSERT_EQ(count, 2);
    // The finder ranks its entries by the phrase's own score, so P1 leads here although its
    // sentence comes second in topScores.
    EXPECT_EQ(finder.topEntries[0].node, p1);
    EXPECT_FLOAT_EQ(graph.topScores[0], 8.5f);
    EXPECT_FLOAT_EQ(graph.topScores[1], 4.0f);
    // Sorted position 0 came from top entry 1 and position 1 from top entry 0.
    EXPECT_EQ(graph.readingOrder[0], 1);
    EXPECT_EQ(graph.readingOrder[1], 0);
    EXPECT_EQ(graph.topCodes[0], 1);
    EXPECT_EQ(graph.topCodes[1], 0);
}

}  // namespace
}  // namespace mv
