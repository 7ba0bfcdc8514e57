// From parse forest to Japanese text: the score graph of the forest, the
// generation tree of the best reading, the written sentence and its word
// records. Reported in sentences per second, for a scored forest (one and
// twenty scores per list) and an unscored one (the translator's default).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/generation/generation_tree_builder.h"
#include "engine/generation/japanese_text_writer.h"
#include "engine/generation/score_graph.h"
#include "engine/generation/tests/fake_analysis.h"
#include "engine/generation/tests/test_lexicon.h"

namespace {

using mv::testing::FakeAnalysis;
using mv::testing::TestLexicon;
using mv::testing::TestWord;

constexpr int kWords = 14;

// A sentence of kWords words under a right-branching tree whose every
// inner node has two derivations (two rules over the same children).
struct BenchSentence {
    TestLexicon lexicon;
    FakeAnalysis analysis;

    explicit BenchSentence(int scoresPerList, bool unscored) : analysis(Words()) {
        analysis.scoresPerList = scoresPerList;
        analysis.flags = unscored ? mv::kAnalysisUnscored : 0;
        const char* translations[] = {"sono", "inu", "ha", "kinou", "{\x93\x8c\x8b\x9e}", "de", "atarasi-i",
                                      "hon", "wo", "kaQ-ta", "{ABC}", "yoku", "hasir-u", "nemur-u"};
        std::vector<mv::ForestNodeRef> leaves;
        for (std::uint16_t i = 0; i < kWords; ++i) {
            const TestWord word = lexicon.Add("w" + std::to_string(i), i % 3 ? "N" : "ART", translations[i], 134);
            const mv::ForestNodeRef leaf = analysis.AddWord(mv::testing::Code(i % 3 ? "N" : "ART"), i, 0.1f * i);
            analysis.SetReading(leaf, word.finePOS, word.paraphrase);
            leaves.push_back(leaf);
        }
        mv::ForestNodeRef right = leaves.back();
        for (int i = kWords - 1; i-- > 0;) {
            const auto span = static_cast<std::uint16_t>(kWords - 1 - i);
            const mv::ForestNodeRef joint =
                analysis.AddNode(i == 0 ? mv::testing::Code("S") : mv::testing::Code("NP"), span, kWords - 1);
            analysis.Derive(joint, leaves[static_cast<std::size_t>(i)], right, 0.5f, 1);
            analysis.Derive(joint, leaves[static_cast<std::size_t>(i)], right, 0.25f * (i % 4), 2);
            right = joint;
        }
        analysis.AddRoot(right);
    }

    static std::vector<std::string> Words() {
        std::vector<std::string> words;
        for (int i = 0; i < kWords; ++i) words.push_back("word" + std::to_string(i));
        return words;
    }
};

void GenerateSentences(benchmark::State& state, int scoresPerList, bool unscored) {
    BenchSentence sentence(scoresPerList, unscored);
    std::size_t bytes = 0;
    for (auto _ : state) {
        mv::ScoreGraph graph(sentence.analysis);
        graph.ComputeBaseScores();
        mv::GenerationTree tree = mv::GenerationTreeBuilder(sentence.analysis, graph).BuildGenerationTree();
        const std::string text = mv::GenerateText(tree.get(), sentence.analysis, mv::kProperNounsBoth, false);
        const std::vector<mv::WordAlignment> words = mv::CollectWordRecords(tree.get(), sentence.analysis);
        bytes += text.size();
        benchmark::DoNotOptimize(words.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/sentence"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_ForestToTextUnscored(benchmark::State& state) { GenerateSentences(state, 1, true); }
void BM_ForestToTextScored(benchmark::State& state) { GenerateSentences(state, 1, false); }
void BM_ForestToTextTwentyScores(benchmark::State& state) { GenerateSentences(state, 20, false); }

BENCHMARK(BM_ForestToTextUnscored);
BENCHMARK(BM_ForestToTextScored);
BENCHMARK(BM_ForestToTextTwentyScores);

}  // namespace
