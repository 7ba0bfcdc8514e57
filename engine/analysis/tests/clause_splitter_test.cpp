// Clause islands of long sentences and the bracket pairing.
#include <gtest/gtest.h>

#include "engine/analysis/clause_splitter.h"
#include "engine/analysis/tests/chart_fixture.h"

namespace mv {
namespace {

using testing::ChartFixture;

// n plain words "w0".."wn-1" with the given words replaced, then a period.
std::vector<testing::TestWord> Sentence(int n, const std::vector<std::pair<int, const char*>>& at) {
    std::vector<testing::TestWord> words;
    for (int i = 0; i < n - 1; ++i) words.push_back({"w" + std::to_string(i), {}});
    words.push_back({".", {}});
    for (const auto& [index, text] : at) words[index].text = text;
    return words;
}

std::vector<std::pair<int, int>> Islands(SentenceAnalysis& analysis) {
    std::vector<std::pair<int, int>> out;
    const int n = analysis.wordCount;
    for (int first = 0; first < n; ++first)
        for (int last = first; last < n; ++last)
            if ((analysis.Cell(first, last).flags & SpanCell::kIsland) != 0) out.emplace_back(first, last);
    return out;
}

std::vector<std::pair<int, int>> Split(const std::vector<testing::TestWord>& words) {
    ChartFixture chart;
    chart.Load(words);
    ClauseSplitter(chart.Analysis()).SplitLongSentence();
    return Islands(chart.Analysis());
}

TEST(ClauseSplitter, PatternTableIsCutOnce) {
    const auto& patterns = SplitPatterns();
    ASSERT_EQ(patterns.size(), 639u);
    EXPECT_EQ(patterns[0].elements, std::vector<std::string_view>{":"});
    EXPECT_EQ(patterns[1].record->flags, SplitPatternRecord::kNotAfter);
    int mains = 0;
    for (const auto& p : patterns) mains += p.record->flags == 0;
    EXPECT_EQ(mains, 570);
}

TEST(ClauseSplitter, LongSentencesSplitAtClauseBoundaries) {
    // ", and he" after word 20: the first clause (words 0-20) is an island,
    // and so is the last clause from "he" (next-clause offset 2) up to the
    // word before the last one ahead of the final period.
    const std::vector<std::pair<int, const char*>> andHe = {{21, ","}, {22, "and"}, {23, "he"}};
    EXPECT_EQ(Split(Sentence(60, andHe)), (std::vector<std::pair<int, int>>{{0, 20}, {23, 57}}));
    EXPECT_TRUE(Split(Sentence(59, andHe)).empty());
    // ", he" right after "who" is no split point, nor before "he said ,".
    EXPECT_TRUE(Split(Sentence(60, {{20, "who"}, {21, ","}, {22, "he"}})).empty());
    EXPECT_TRUE(Split(Sentence(60, {{21, ","}, {22, "he"}, {23, "said"}, {24, ","}})).empty());
    EXPECT_EQ(Split(Sentence(60, {{21, ","}, {22, "he"}})), (std::vector<std::pair<int, int>>{{0, 20}, {22, 57}}));
    // A colon after a number of 1-12 is a time, other colons split.
    EXPECT_TRUE(Split(Sentence(60, {{20, "10"}, {21, ":"}})).empty());
    EXPECT_EQ(Split(Sentence(60, {{20, "word"}, {21, ":"}})), (std::vector<std::pair<int, int>>{{0, 20}, {22, 57}}));
}

TEST(ClauseSplitter, BracketsBecomeIslandsAndBlockSplits) {
    // A remark of three words in parentheses is an island; "( 2 )" is not.
    EXPECT_EQ(Split(Sentence(60, {{10, "("}, {14, ")"}})), (std::vector<std::pair<int, int>>{{11, 13}}));
    EXPECT_TRUE(Split(Sentence(60, {{10, "("}, {12, ")"}})).empty());
    // No split falls inside the parentheses.
    EXPECT_EQ(Split(Sentence(60, {{15, "("}, {21, ","}, {22, "and"}, {23, "he"}, {30, ")"}})),
              (std::vector<std::pair<int, int>>{{16, 29}}));
    // A closing quote after "zxjPRDor0" closes one word earlier.
    EXPECT_EQ(Split(Sentence(60, {{10, "zxjOPENQ"}, {14, "zxjPRDor0"}, {15, "zxjCLOSEQ"}})),
              (std::vector<std::pair<int, int>>{{11, 13}}));
}

TEST(ClauseSplitter, ForcedSpansAreNotCrossed) {
    ChartFixture chart;
    chart.Load(Sentence(60, {{10, "("}, {14, ")"}}));
    chart.Analysis().Cell(8, 12).flags |= SpanCell::kIsland;  // a SetPOS span across the bracket
    ClauseSplitter(chart.Analysis()).SplitLongSentence();
    EXPECT_EQ(Islands(chart.Analysis()), (std::vector<std::pair<int, int>>{{8, 12}}));
}

TEST(ClauseSplitter, BracketKinds) {
    EXPECT_EQ(BracketKind("(", true), ')');
    EXPECT_EQ(BracketKind(")", false), ')');
    EXPECT_EQ(BracketKind("zxjOPENQ", true), 'C');
    EXPECT_EQ(BracketKind("zxjDASH", false), 'D');
    EXPECT_EQ(BracketKind("}", false), '}');
    EXPECT_EQ(BracketKind("x", true), 'a');
    EXPECT_EQ(BracketKind("x", false), 'b');
}

}  // namespace
}  // namespace mv
