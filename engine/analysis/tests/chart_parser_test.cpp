// The chart parser on small grammars written for the tests.
#include <gtest/gtest.h>

#include <thread>

#include "engine/analysis/chart_parser.h"
#include "engine/analysis/grammar_tables.h"
#include "engine/analysis/tests/chart_fixture.h"

namespace mv {
const GrammarTables& SmallTestGrammar();
const GrammarTables& BeamTestGrammar();
const GrammarTables& LimitTestGrammar();

namespace {

using testing::ChartFixture;
using testing::TestWord;

constexpr int kS = 42;

// Nouns and verbs with the number feature: "P" plural, "S" singular.
std::vector<TestWord> Sentence(const char* subject, const char* number, const char* verb, const char* agreement,
                               const char* object) {
    return {{subject, {{"N", {number, "", ""}}}},
            {verb, {{"VT01", {agreement, "", ""}}}},
            {object, {{"N", {"P", "", ""}}}}};
}

TEST(ChartParser, ParsesATransitiveSentenceIntoOneTree) {
    ChartFixture chart;
    chart.Load(Sentence("dogs", "P", "chase", "P", "cats"));
    EXPECT_EQ(ChartParser(chart.Analysis(), SmallTestGrammar()).Parse(), 0);
    const ParseForest& forest = chart.Analysis().forest;
    ASSERT_NE(forest.Roots(), nullptr);
    EXPECT_EQ(forest.Roots()->record.category, kS);
    EXPECT_EQ(forest.Roots()->nextResult, nullptr);
    EXPECT_FLOAT_EQ(forest.Roots()->treeCount, 1.0f);
    EXPECT_FLOAT_EQ(forest.TreeCountSum(), 1.0f);
    EXPECT_FALSE(forest.Fragmentary());
    // S -> NP VP; VP -> VT01 NP.
    const NodeAlternative* top = forest.Roots()->alternatives;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->first->record.category, POSCodeOfName("NP"));
    EXPECT_EQ(top->second->record.category, POSCodeOfName("VP"));
    EXPECT_EQ(top->second->record.wordCount, 2);
    EXPECT_EQ(top->first->alternatives->first->record.flags & ScoringRecord::kLexical, ScoringRecord::kLexical);
    // The derivation arrays are released; the feature stores stay.
    EXPECT_EQ(chart.Analysis().Cell(0, 2).count, 0);
}

TEST(ChartParser, AgreementFailureLeavesNoSentence) {
    ChartFixture chart;
    chart.Load(Sentence("dog", "S", "chase", "P", "cats"));
    EXPECT_EQ(ChartParser(chart.Analysis(), SmallTestGrammar()).Parse(), 62);
    EXPECT_TRUE(chart.Analysis().forest.Fragmentary());
}

TEST(ChartParser, OneWordReachesTheSentenceByUnaryRules) {
    ChartFixture chart;
    chart.Load(testing::Words({{"run", "VI01"}}));
    EXPECT_EQ(ChartParser(chart.Analysis(), SmallTestGrammar()).Parse(), 0);
    const ParseTreeNode* root = chart.Analysis().forest.Roots();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->record.category, kS);
    const ParseTreeNode* vp = root->alternatives->first;
    EXPECT_EQ(vp->record.category, POSCodeOfName("VP"));
    EXPECT_EQ(vp->alternatives->first->record.category, POSCodeOfName("VI01"));
}

TEST(ChartParser, WithoutASentenceTheFragmentCoverNeedsTheFallback) {
    for (const bool fallback : {true, false}) {
        TranslationOptions options;
        options.salvageOnLimit = fallback;
        ChartFixture chart(options);
        chart.Analysis().optionBytes[3] = fallback ? 1 : 0;
        chart.Load(testing::Words({{"cats", "N"}, {"dogs", "N"}}));
        EXPECT_EQ(ChartParser(chart.Analysis(), SmallTestGrammar()).Parse(), fallback ? 62 : 61) << fallback;
        const ParseTreeNode* root = chart.Analysis().forest.Roots();
        if (!fallback) {
            EXPECT_EQ(root, nullptr);
            continue;
        }
        // The last word is its own fragment: GLOMTOP over two GLOMs.
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->record.category, 20);
        ASSERT_NE(root->alternatives->second, nullptr);
        EXPECT_EQ(root->alternatives->first->record.category, 19);
        EXPECT_EQ(root->alternatives->second->record.category, 19);
        EXPECT_EQ(root->alternatives->first->alternatives->first->record.category, POSCodeOfName("NP"));
    }
}

TEST(ChartParser, ALimitFallsBackToTheWordByWordAnalysisOnce) {
    std::vector<TestWord> words;
    for (int i = 0; i < 160; ++i) words.push_back({"w" + std::to_string(i), {{"N", {"", "", ""}}}});
    {
        ChartFixture chart;
        chart.Load(words);
        EXPECT_EQ(ChartParser(chart.Analysis(), LimitTestGrammar()).Parse(), 62);
        SentenceAnalysis& analysis = chart.Analysis();
        EXPECT_EQ(analysis.derivationCounter, kMaxDerivationsPerSentence + 1);
        EXPECT_NE(analysis.analysisFlags & SentenceAnalysis::kWordByWordBuilt, 0);
        // One GLOM per word, each over its single reading.
        ASSERT_NE(analysis.forest.Roots(), nullptr);
        EXPECT_EQ(analysis.forest.Roots()->record.category, 20);
    }
    {
        ChartFixture chart;
        chart.Load(words);
        chart.Analysis().analysisFlags |= SentenceAnalysis::kWordByWordBuilt;  // the fallback ran already
        EXPECT_THROW(ChartParser(chart.Analysis(), LimitTestGrammar()).Parse(), HitLimitException);
    }
}

TEST(ChartParser, WordByWordTakesTheLongestSpanWithAReading) {
    ChartFixture chart;
    chart.Load(testing::Words({{"New", "N"}, {"York", "N"}, {"runs", "VI01"}}));
    chart.AddReading(0, 1, "New York", {"N", {"", "", ""}});
    chart.Analysis().analysisFlags |= SentenceAnalysis::kDoNotParse;
    EXPECT_EQ(ChartParser(chart.Analysis(), SmallTestGrammar()).Parse(), 62);
    const ParseTreeNode* root = chart.Analysis().forest.Roots();
    ASSERT_NE(root, nullptr);
    const ParseTreeNode* first = root->alternatives->first;  // GLOM over "New York"
    EXPECT_EQ(first->record.spanLength, 1);
    EXPECT_EQ(first->record.spanEnd, 1);
}

// Parses two nouns with the beam grammar and reads which entries of the
// whole span reached S: S -> PP (PP -> N N, or PP -> NP), S -> ADJP and S -> VP.
struct BeamResult {
    bool adjp = false;
    bool vp = false;
    int ppDerivations = 0;
    bool ppThroughNP = false;
};

BeamResult ParseWithBeam(std::uint16_t width, float window) {
    ChartFixture chart;
    chart.Load(testing::Words({{"stone", "N"}, {"wall", "N"}}));
    chart.Analysis().beamWidth = width;
    chart.Analysis().scoreWindow = window;
    EXPECT_EQ(ChartParser(chart.Analysis(), BeamTestGrammar()).Parse(), 0);
    BeamResult result;
    for (const ParseTreeNode* root = chart.Analysis().forest.Roots(); root; root = root->nextResult)
        for (const NodeAlternative* a = root->alternatives; a; a = a->next) {
            if (a->first->record.category == POSCodeOfName("ADJP")) result.adjp = true;
            if (a->first->record.category == POSCodeOfName("VP")) result.vp = true;
            if (a->first->record.category != POSCodeOfName("PP")) continue;
            for (const NodeAlternative* b = a->first->alternatives; b; b = b->next) {
                ++result.ppDerivations;
                if (b->second == nullptr) result.ppThroughNP = true;
            }
        }
    return result;
}

TEST(ChartParser, BeamKeepsTheBestBinaryEntries) {
    struct Case {
        std::uint16_t width;
        float window;
        bool adjp;
        int ppDerivations;
    };
    // PP -> N N cannot pass any beam: once the beam is full of better entries
    // it is not combined at all, and PP comes only through PP -> NP. VP -> N N,
    // as weak, always stays: verb phrases are kept whatever the beam.
    const Case cases[] = {
        {0, 1.0f, true, 2},   // no beam
        {1, 1.0f, false, 1},  // only NP, the best binary entry
        {2, 0.0f, true, 1},   // window 0: the two best whatever their scores
        {2, 1.0f, true, 1},
        {3, 1.0f, true, 2},   // room for PP too, but the window drops it; PP -> NP revives it whole
    };
    for (const Case& c : cases) {
        const BeamResult result = ParseWithBeam(c.width, c.window);
        EXPECT_EQ(result.adjp, c.adjp) << c.width;
        EXPECT_EQ(result.ppDerivations, c.ppDerivations) << c.width;
        EXPECT_TRUE(result.ppThroughNP) << c.width;
        EXPECT_TRUE(result.vp) << c.width;
    }
}

TEST(ChartParser, FourAnalysesParseAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> results(4, -1);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &results] {
            for (int round = 0; round < 20; ++round) {
                ChartFixture chart;
                chart.Analysis().beamWidth = static_cast<std::uint16_t>(t % 2 ? 5 : 0);
                chart.Load(Sentence("dogs", "P", "chase", "P", "cats"));
                results[t] = ChartParser(chart.Analysis(), SmallTestGrammar()).Parse();
            }
        });
    for (auto& thread : threads) thread.join();
    for (const int result : results) EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace mv
