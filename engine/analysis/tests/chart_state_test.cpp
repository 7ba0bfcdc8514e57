// The chart records, the node pool and the analysis state built from the
// translator's options.
#include <gtest/gtest.h>

#include "engine/analysis/chart_cells.h"
#include "engine/analysis/node_pool.h"
#include "engine/analysis/sentence_analysis.h"
#include "engine/analysis/tests/sentence_tokens.h"

namespace mv {
namespace {

// Going through every first <= last pair of 7 words gives 28 spans. Each must hit its own index,
// and at() throws if an index falls outside CellCount(7), so gaps, clashes and overruns all fail
// here.
TEST(ChartCells, IndexesCoverTheTriangleOnce) {
    const std::size_t n = 7;
    std::vector<int> seen(CellCount(n), 0);
    for (std::size_t first = 0; first < n; ++first)
        for (std::size_t last = first; last < n; ++last) ++seen.at(SpanCellIndex(first, last));
    for (int count : seen) EXPECT_EQ(count, 1);
    EXPECT_EQ(CellIndex(n - 1, n - 1), CellCount(n) - 1);  // the whole sentence is last
    // CellIndex takes the distance from first to last word, then the last word: the span 2..2 has
    // distance 0 and ends at 2.
    EXPECT_EQ(SpanCellIndex(2, 2), CellIndex(0, 2));
    EXPECT_EQ(sizeof(Derivation), 16u);
}

TEST(ChartCells, CellArrayGrowsByThirtyAndShrinksToItsCount) {
    SpanCell cell;
    // The 31st append no longer fits in 30 entries, so the capacity goes to 60.
    for (int i = 0; i < 31; ++i) cell.AppendDerivation().firstLink = static_cast<std::uint16_t>(i);
    EXPECT_EQ(cell.capacity, 60);
    EXPECT_EQ(cell.count, 31);
    cell.RemoveDerivation(0);
    // Finding 1 here, not 30, shows that removal moves the later entries down instead of filling
    // the gap with the last one.
    EXPECT_EQ(cell.derivations[0].firstLink, 1);
    cell.ShrinkToCount();
    EXPECT_EQ(cell.capacity, 30);
    cell.ClearReadings();
    cell.ShrinkToCount();
    EXPECT_EQ(cell.capacity, 1);  // an empty cell keeps room for one
    EXPECT_EQ(cell.count, 0);

    SpanCell moved = std::move(cell);
    EXPECT_EQ(moved.capacity, 1);
    // The moved-from cell must give up its array, or two cells would own the same derivations.
    EXPECT_EQ(cell.derivations, nullptr);
}

TEST(NodePool, HandsOutAlignedPiecesAndRecyclesBlocks) {
    NodePool pool;
    auto* a = static_cast<std::byte*>(pool.Allocate(3));
    auto* b = static_cast<std::byte*>(pool.Allocate(5));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % NodePool::kAlignment, 0u);
    EXPECT_GE(b - a, 3);
    // The two small pieces already take room in the first block, so a request of the largest size
    // cannot fit beside them.
    pool.Allocate(NodePool::kLargestRequest);  // needs a block of its own
    EXPECT_EQ(pool.BlocksInUse(), 2u);
    EXPECT_THROW(pool.Allocate(NodePool::kLargestRequest + 1), HitLimitException);

    // Passing true keeps the emptied blocks for reuse; passing false, as below, also gives up the
    // block still waiting on the free list.
    pool.ReleaseAll(true);
    EXPECT_EQ(pool.BlocksInUse(), 0u);
    EXPECT_EQ(pool.FreeBlocks(), 2u);
    pool.Allocate(8);
    EXPECT_EQ(pool.FreeBlocks(), 1u);  // a kept block is used again
    pool.ReleaseAll(false);
    EXPECT_EQ(pool.FreeBlocks(), 0u);
}

TEST(SentenceAnalysisState, CopiesTheOptionsAndMakesItsTemporaryDictionaries) {
    TranslationOptions options;
    options.parseEffort = 30;
    options.salvageOnLimit = false;
    options.formality = TranslationOptions::kDesu;
    options.subjectDomains[19] = true;
    options.dictionaryStack.priorities = {{1, 0.0}, {100, 3.0}};
    options.dictionaryStack.range = 3.0;
    options.dictionaryStack.normalised = true;
    // The three switches come back in the same order as the bytes 1, 0, 1 of stageFlags.
    const SentenceAnalysis analysis(options, {true, false, true}, Dictionary_EX::CreateTemporaryDictionary());

    EXPECT_EQ(analysis.effortPercentage, 30);
    EXPECT_FALSE(analysis.FallbackOption());
    EXPECT_EQ(analysis.formality, 22);
    EXPECT_EQ(analysis.optionBlock.back(), 1);
    EXPECT_EQ(analysis.stageFlags, (std::array<std::uint8_t, 3>{1, 0, 1}));
    EXPECT_EQ(analysis.Mode(), 1);
    EXPECT_EQ(analysis.beamWidth, 0);
    EXPECT_FLOAT_EQ(analysis.scoreWindow, 1.0f);
    EXPECT_EQ(analysis.specialTokenDictionary.DictionaryNumber(), 30003);
    EXPECT_EQ(analysis.unknownWordDictionary.DictionaryNumber(), 30002);
    // Lower is preferred; temporary dictionaries come after every other.
    EXPECT_DOUBLE_EQ(analysis.dictionaryPriorities.PriorityOf(1), 0.0);
    EXPECT_DOUBLE_EQ(analysis.dictionaryPriorities.PriorityOf(100), 3.0);
    // Dictionary 30002 is not in the priority list and gets 4.0, one past the largest listed
    // priority of 3.0.
    EXPECT_DOUBLE_EQ(analysis.dictionaryPriorities.PriorityOf(30002), 4.0);
}

TEST(SentenceAnalysisState, LoadingSetsStateModesAndDomains) {
    TranslationOptions options;
    options.subjectDomains[9] = true;
    SentenceAnalysis analysis(options, {false, false, true}, Dictionary_EX::CreateTemporaryDictionary());
    // Three empty records are enough, since only their number matters here; the final true is what
    // sets kDoNotParse.
    analysis.LoadPreparedSentence(std::vector<WordRecord>(3), {}, {}, true);
    EXPECT_EQ(analysis.WordCount(), 3u);
    EXPECT_EQ(analysis.state, 1);
    EXPECT_TRUE(analysis.analysisFlags & SentenceAnalysis::kDoNotParse);
    EXPECT_EQ(analysis.domainCounts.Mode(), DomainCounts::kTechnicalMode);
    // Only option index 9 is switched on, yet the active set holds domain 2, so an option's index
    // is not its domain number.
    EXPECT_TRUE(analysis.ActiveDomainSet().Contains(2));
    // SetMode returns the mode it replaces, here the initial 1.
    EXPECT_EQ(analysis.SetMode(20), 1);
    EXPECT_EQ(analysis.Mode(), 20);
}

TEST(SentenceAnalysisState, SourceTextBetweenTokens) {
    using namespace testing;
    SentenceTokens sentence;
    const std::vector<Token> tokens =
        sentence.Make({W("big"), T(tokentype::Newline, "\n"), W("dog"), Sp(), T(tokentype::Tab, "\t"), W("ran"), Pd()});
    SentenceAnalysis analysis(TranslationOptions{}, Dictionary_EX::CreateTemporaryDictionary());
    analysis.PrepareWords(tokens, true, false, {&sentence.generator, &sentence.store, nullptr});
    // Both end tokens are included in the text.
    EXPECT_EQ(analysis.SourceTextBetween(tokens[0], tokens[2]), u"big dog");  // the line break is one space
    // Unlike the line break, the space and the tab are kept as they stand.
    EXPECT_EQ(analysis.BracedSourceText(tokens[2], tokens[5]), u"{dog \tran}");
    EXPECT_EQ(analysis.SourceTextBetween(tokens[5], tokens[5]), u"ran");
    // A token that was not among the prepared ones yields empty text, not an error.
    EXPECT_EQ(analysis.SourceTextBetween(sentence.generator.NewToken(tokentype::Word), tokens[5]), u"");
}

TEST(DomainCounts, CountsAboveTwoJoinTheActiveSet) {
    DomainCounts counts;
    EXPECT_TRUE(counts.IsUntouched());
    counts.Add(5, 2);
    // A count of 2 is still below the threshold; the next Add brings it to 3 and makes the domain
    // active.
    EXPECT_TRUE(counts.IsUntouched());
    counts.Add(5, 1);
    EXPECT_FALSE(counts.IsUntouched());
    EXPECT_TRUE(counts.ActiveDomainSet().Contains(5));
    // The counted domain appears only in the combined set; ActiveDomains stays without it.
    EXPECT_FALSE(counts.ActiveDomains().Contains(5));

    DomainSet set;
    // Bits count from 0 and domains from 1, so bit 79 is domain 80 and bit 80 is out of range.
    SetDomainBit(set, 79, true);
    EXPECT_TRUE(set.Contains(80));
    SetDomainBit(set, 79, false);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_THROW(SetDomainBit(set, 80, true), std::out_of_range);
}

}  // namespace
}  // namespace mv
