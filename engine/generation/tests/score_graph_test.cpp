/*
 * Checks the score lists that ScoreGraph computes over a parse forest: their memory layout, the
 * merging of the best N scores from the words up to the roots, the limits that stop the walk, and
 * the codes that relate a node's extent to a range. A test builds a FakeAnalysis with the flags,
 * list length and record count it needs, makes a graph from it and calls ComputeBaseScores, after
 * which records can be looked up by node or derivation. Back pointers of nodes and roots hold the
 * contributor's index shifted left by five, with the position in its list in the low bits.
 */
#include "engine/generation/score_graph.h"

#include <gtest/gtest.h>

#include <new>

#include "engine/generation/tests/fake_analysis.h"
#include "engine/translator/analysis_services.h"

namespace mv {
namespace {

using testing::FakeAnalysis;

// Reads slots 0 to n, one more than the list length, so a list that is too long would show up in
// the comparison. It stops at the first unusable score, so a short list comes back short.
std::vector<float> ScoresOf(const ScoreRecord& record, int n) {
    std::vector<float> scores;
    for (int i = 0; i <= n && IsUsableScore(record.Score(i)); ++i) scores.push_back(record.Score(i));
    return scores;
}

TEST(ScoreGraphLayout, RecordSizesAndBlockCountsFollowTheNumberOfScores) {
    struct Case {
        int n;
        std::uint16_t recordSize, scoreOffset, perBlock;
    };
    // The columns hang together: 64000 / recordSize, rounded down, gives perBlock, and 9000
    // records then take 9000 / perBlock + 1 blocks. For N = 3 that is 64000 / 28 = 2285 and 3 + 1
    // = 4 blocks.
    for (const Case& c : {Case{1, 16, 4, 4000}, Case{2, 24, 8, 2666}, Case{3, 28, 8, 2285}, Case{20, 132, 44, 484}}) {
        FakeAnalysis analysis({"a"});
        analysis.AddRoot(analysis.AddWord(22, 0, 1.0f));
        analysis.scoresPerList = c.n;
        analysis.SetRecordCount(9000);
        ScoreGraph graph(analysis);
        graph.ComputeBaseScores();
        EXPECT_EQ(graph.scoresPerList, c.n);
        EXPECT_EQ(graph.recordSize, c.recordSize) << c.n;
        EXPECT_EQ(graph.scoreOffset, c.scoreOffset) << c.n;
        EXPECT_EQ(graph.recordsPerBlock, c.perBlock) << c.n;
        EXPECT_EQ(graph.blockCount, 9000 / c.perBlock + 1) << c.n;
        EXPECT_EQ(graph.readingCount, 1);
    }
}

TEST(ScoreGraphLayout, AnUnscoredAnalysisIsLeftAlone) {
    FakeAnalysis analysis({"a"});
    analysis.AddRoot(analysis.AddWord(22, 0, 1.0f));
    // The flag has to be seen before any work starts: no scores are computed and not even the
    // reading is counted.
    analysis.flags = kAnalysisUnscored;
    ScoreGraph graph(analysis);
    graph.ComputeBaseScores();
    EXPECT_FALSE(graph.Computed());
    EXPECT_EQ(graph.readingCount, 0);
}

TEST(ScoreGraphLayout, TooManyBlocksLowerTheScoresPerListOrFail) {
    // Four blocks allowed; at N = 4 the records need five, at N = 3 four, at
    // N = 2 three: with one block given back, N = 2 is used.
    FakeAnalysis analysis({"a"});
    analysis.AddRoot(analysis.AddWord(22, 0, 1.0f));
    analysis.scoresPerList = 4;
    // An exact multiple still costs one extra block. The 7108 records take 7108 / 1777 + 1 = 5
    // blocks at N = 4, 7108 / 2285 + 1 = 4 at N = 3 and 7108 / 2666 + 1 = 3 at N = 2.
    analysis.SetRecordCount(1777 * 4);
    ScoreGraph graph(analysis);
    graph.SetBlockLimit(4);
    graph.ComputeBaseScores();
    EXPECT_EQ(graph.scoresPerList, 2);
    EXPECT_EQ(graph.blockCount, 3);
    EXPECT_FLOAT_EQ(graph.topScores[0], 1.0f);

    // Fewer than two blocks in hand: the failure passes on.
    ScoreGraph small(analysis);
    small.SetBlockLimit(1);
    EXPECT_THROW(small.ComputeBaseScores(), std::bad_alloc);

    // N = 1 cannot be lowered: more than 800 blocks fail.
    FakeAnalysis big({"a"});
    big.AddRoot(big.AddWord(22, 0, 1.0f));
    // At 4000 records per block this makes 800 + 1 = 801 blocks, one over the limit.
    big.SetRecordCount(4000 * 800);
    ScoreGraph bigGraph(big);
    try {
        bigGraph.ComputeBaseScores();
        FAIL() << "no allocation failure";
    } catch (const std::bad_alloc& e) {
        // The text is checked as well as the type, because the standard leaves the wording of
        // std::bad_alloc::what() to the implementation.
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}

// "a b": S over (X a)(Y b) and over (Z a b); X has two readings.
struct SmallForest {
    FakeAnalysis analysis{{"a", "b"}};
    ForestNodeRef x, y, z, s, x1, x2;
    DerivationRef sxy, sz, xa, xb;

    // x2 is a child of both x and z, so the forest is a graph with shared nodes and not a tree.
    // The order of the Derive calls matters to the tests, since back pointers number a node's
    // derivations in that order.
    explicit SmallForest(int n) {
        analysis.scoresPerList = n;
        x1 = analysis.AddWord(22, 0, 3.0f);
        x2 = analysis.AddWord(23, 0, 1.0f);
        x = analysis.AddNode(100, 0, 0);
        xa = analysis.Derive(x, x1, nullptr, 0.5f);
        xb = analysis.Derive(x, x2, nullptr, 0.5f);
        y = analysis.AddWord(24, 1, 2.0f);
        z = analysis.AddNode(101, 1, 1);
        analysis.Derive(z, x2, y, -1.0f);
        s = analysis.AddNode(42, 1, 1);
        sxy = analysis.Derive(s, x, y, 0.0f);
        sz = analysis.Derive(s, z, nullptr, 0.0f);
        analysis.AddRoot(s);
    }
};

TEST(BaseScoreWalk, ListsAreMergedBestFirstWithTheirBackPointers) {
    SmallForest forest(3);
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    EXPECT_EQ(ScoresOf(graph.NodeRecord(forest.x), 3), (std::vector<float>{3.5f, 1.5f}));
    // Entry 1 of X is 1 + 0.5 = 1.5, the best score of its second derivation: index 1 in the upper
    // bits, position 0 in the lower five.
    EXPECT_EQ(graph.NodeRecord(forest.x).Code(1), 1 << 5);
    // X + Y: 5.5 (x 0, y 0), 3.5 (x 1, y 0).
    const ScoreRecord sxy = graph.DerivationRecord(forest.sxy);
    EXPECT_EQ(ScoresOf(sxy, 3), (std::vector<float>{5.5f, 3.5f}));
    EXPECT_EQ(sxy.Code(0), 0);
    // The second-best sum is 1.5 + 2 = 3.5, from position 1 of the left child and position 0 of
    // the right. The left position stands in the low bits, which gives 1.
    EXPECT_EQ(sxy.Code(1), 1);
    // Z: 1 + 2 - 1 = 2. S keeps 5.5, 3.5 from the first derivation and 2 from the second.
    const ScoreRecord s = graph.NodeRecord(forest.s);
    EXPECT_EQ(ScoresOf(s, 3), (std::vector<float>{5.5f, 3.5f, 2.0f}));
    EXPECT_EQ(s.Code(2), 1 << 5 | 0);
    EXPECT_EQ(graph.topScores[0], 5.5f);
    EXPECT_EQ(graph.topScores[3], kEndScore);
    // Roots are merged in the same form as derivations: index 0 for the only root, position 2 in
    // its list.
    EXPECT_EQ(graph.topCodes[2], 0 << 5 | 2);
    EXPECT_EQ(graph.topPinnedByWalk, 0);
}

TEST(BaseScoreWalk, WithOneScoreATwoChildCodeIsZeroAndLosersArePruned) {
    SmallForest forest(1);
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    EXPECT_EQ(graph.recordSize, 16);
    EXPECT_EQ(graph.DerivationRecord(forest.sxy).Code(0), 0);
    EXPECT_EQ(ScoresOf(graph.NodeRecord(forest.s), 1), std::vector<float>{5.5f});
    EXPECT_FALSE(graph.DerivationRecord(forest.sxy).Has(kRecordPruned));
    // With room for a single score, 5.5 beats the 2 of S's second derivation, and in X 3.5 beats
    // 1.5, so both losers are marked.
    EXPECT_TRUE(graph.DerivationRecord(forest.sz).Has(kRecordPruned));
    EXPECT_TRUE(graph.DerivationRecord(forest.xb).Has(kRecordPruned));
}

TEST(BaseScoreWalk, APrunedDerivationTakesNoIndex) {
    // Three derivations of one node with N = 1: the first gives nothing
    // (its child has no usable score), the second and third compete.
    FakeAnalysis analysis({"a"});
    const ForestNodeRef dead = analysis.AddNode(22, 0, 0);  // no derivation: [1e30]
    const ForestNodeRef low = analysis.AddWord(23, 0, 1.0f);
    const ForestNodeRef high = analysis.AddWord(24, 0, 2.0f);
    const ForestNodeRef top = analysis.AddNode(42, 0, 0);
    const DerivationRef d0 = analysis.Derive(top, dead, nullptr, 0.0f);
    const DerivationRef d1 = analysis.Derive(top, low, nullptr, 0.0f);
    const DerivationRef d2 = analysis.Derive(top, high, nullptr, 0.0f);
    analysis.AddRoot(top);
    analysis.scoresPerList = 2;
    ScoreGraph graph(analysis);
    graph.ComputeBaseScores();
    EXPECT_EQ(graph.NodeRecord(dead).Score(0), kEndScore);
    // d0 contributes nothing and takes no number, so d1 becomes 0 and d2 becomes 1. Code(0) is
    // therefore 32, where counting d0 would give 64. Following a code back to its derivation means
    // skipping the pruned ones.
    EXPECT_TRUE(graph.DerivationRecord(d0).Has(kRecordPruned));
    EXPECT_FALSE(graph.DerivationRecord(d1).Has(kRecordPruned));
    EXPECT_FALSE(graph.DerivationRecord(d2).Has(kRecordPruned));
    const ScoreRecord record = graph.NodeRecord(top);
    EXPECT_EQ(ScoresOf(record, 2), (std::vector<float>{2.0f, 1.0f}));
    EXPECT_EQ(record.Code(0), 1 << 5);  // the third derivation is the second contributor
    EXPECT_EQ(record.Code(1), 0 << 5);
}

TEST(BaseScoreWalk, ANodeWithoutUsableScoresGivesItsParentNothing) {
    FakeAnalysis analysis({"a", "b"});
    const ForestNodeRef dead = analysis.AddNode(22, 0, 0);
    const ForestNodeRef b = analysis.AddWord(23, 1, 1.0f);
    const ForestNodeRef top = analysis.AddNode(42, 1, 1);
    const DerivationRef d = analysis.Derive(top, dead, b, 0.0f);
    analysis.AddRoot(top);
    ScoreGraph graph(analysis);
    graph.ComputeBaseScores();
    // One dead child is enough: the usable 1.0 of b does not rescue the sum. The end score then
    // travels up to the root's list without an exception.
    EXPECT_EQ(graph.DerivationRecord(d).Score(0), kEndScore);
    EXPECT_TRUE(graph.DerivationRecord(d).Has(kRecordPruned));
    EXPECT_EQ(graph.NodeRecord(top).Score(0), kEndScore);
    EXPECT_EQ(graph.topScores[0], kEndScore);
}

TEST(BaseScoreWalk, AWalkDeeperThanFourHundredNodesHitsTheLimit) {
    for (int depth : {400, 401}) {
        FakeAnalysis analysis({"a"});
        ForestNodeRef below = analysis.AddWord(22, 0, 1.0f);
        // The word is the first node of the chain, so depth - 1 more are added and the walk passes
        // through exactly depth nodes. The derivations add 0, which leaves the word's score of 1.0
        // at the top.
        for (int i = 1; i < depth; ++i) {
            const ForestNodeRef node = analysis.AddNode(100, 0, 0);
            analysis.Derive(node, below, nullptr, 0.0f);
            below = node;
        }
        analysis.AddRoot(below);
        ScoreGraph graph(analysis);
        if (depth == 400) {
            EXPECT_NO_THROW(graph.ComputeBaseScores());
            EXPECT_FLOAT_EQ(graph.topScores[0], 1.0f);
        } else {
            EXPECT_THROW(graph.ComputeBaseScores(), HitLimitException);
        }
    }
}

// The 2049 derivations have indexes 0 to 2048. Shifted left by five, 2047 still fits in 16 bits
// (65504), but 2048 does not (65536).
TEST(BaseScoreWalk, MoreThan2047ContributingDerivationsHitTheLimit) {
    FakeAnalysis analysis({"a"});
    const ForestNodeRef top = analysis.AddNode(42, 0, 0);
    // Ever better derivations: each enters the list of one.
    for (int i = 0; i < 2049; ++i) analysis.Derive(top, analysis.AddWord(22, 0, float(i)), nullptr, 0.0f);
    analysis.AddRoot(top);
    ScoreGraph graph(analysis);
    EXPECT_THROW(graph.ComputeBaseScores(), HitLimitException);
}

TEST(ScoreRelation, CodesFollowTheExtentsOfNodeAndRange) {
    FakeAnalysis analysis({"a"});
    const ForestNodeRef node = analysis.AddWord(22, 0, 1.0f);
    analysis.AddRoot(node);
    ScoreGraph graph(analysis);
    graph.ComputeBaseScores();
    struct Case {
        Extent node, range;
        int relation;
    };
    // Ends are exclusive: 0-4 and 9-12 merely touch 4-9 and count as apart (1), while 2-6 overlaps
    // it in part (2). Equal extents give 5, a node inside the range gives 6, and a node that
    // contains it gives 3, here because its score is usable.
    for (const Case& c : {Case{{5, 8}, {4, 9}, 6}, Case{{4, 8}, {4, 9}, 6}, Case{{4, 9}, {4, 9}, 5},
                          Case{{5, 12}, {4, 9}, 2}, Case{{2, 6}, {4, 9}, 2}, Case{{9, 12}, {4, 9}, 1},
                          Case{{0, 4}, {4, 9}, 1}, Case{{2, 9}, {4, 9}, 3}, Case{{4, 10}, {4, 9}, 3}}) {
        EXPECT_EQ(graph.Relation(c.node, c.range, node, 0), c.relation)
            << c.node.start << "-" << c.node.end << " in " << c.range.start << "-" << c.range.end;
    }
    // A containing node without a usable score.
    ScoreRecord record = graph.NodeRecord(node);
    // The record is a handle on the graph's own memory, so writing through it changes what
    // Relation sees.
    record.SetScore(0, kEndScore);
    EXPECT_EQ(graph.Relation({2, 9}, {4, 9}, node, 0), kRelationContains);
    // Pinned: the first k scores are looked at; k = 0 finds none.
    record.SetFlag(kRecordPinned, true);
    record.SetScore(1, 2.0f);
    EXPECT_EQ(graph.Relation({2, 9}, {4, 9}, node, 0), kRelationContains);
    // Slot 0 holds the end score and slot 1 holds 2.0, so a count of 2 reaches the usable one.
    EXPECT_EQ(graph.Relation({2, 9}, {4, 9}, node, 2), kRelationContainsUsable);
}

}  // namespace
}  // namespace mv
