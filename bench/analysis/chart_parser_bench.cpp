// Sentences per second through the chart parser and tree extraction on
// running English text with the small test grammar, and the chart memory
// of a sentence (derivations and feature stores).
#include <benchmark/benchmark.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/analysis/chart_parser.h"
#include "engine/analysis/tests/chart_fixture.h"

namespace mv {
// Declared in mv itself: inside the unnamed namespace below, the same declaration would name a
// different function.
const GrammarTables& SmallTestGrammar();
}

namespace {

// A small lexicon: nouns carry a number, verbs their agreement; several
// words are both.
const std::map<std::string, std::vector<mv::testing::TestReading>>& Lexicon() {
    // Built on the first call and then shared by reference, so later calls cost just the look-up.
    static const std::map<std::string, std::vector<mv::testing::TestReading>> lexicon = [] {
        std::map<std::string, std::vector<mv::testing::TestReading>> l;
        for (const char* n : {"dogs", "cats", "people", "children", "farmers", "birds", "letters", "trains", "cities"})
            l[n] = {{"N", {"P", "", ""}}};
        // Two readings for each word make the parser weigh both: "watch" is a VT01 with P and also
        // an N with S.
        for (const char* v : {"chase", "watch", "like", "visit", "answer", "paint", "follow", "help"})
            l[v] = {{"VT01", {"P", "", ""}}, {"N", {"S", "", ""}}};
        for (const char* v : {"sleep", "run", "wait", "sing", "work"}) l[v] = {{"VI01", {"P", "", ""}}, {"N", {"S", "", ""}}};
        // The comma needs an entry because it reaches the parser as a word. The full stop has
        // none, since Sentences uses it up as a separator.
        l[","] = {{"CMA", {"", "", ""}}};
        return l;
    }();
    return lexicon;
}

// Blanks must surround each word and mark, because the text is split on white space alone: "cats,"
// would be looked up as one word and not be found.
const char* const kText =
    "dogs chase cats . children watch birds . people visit cities , farmers help people . "
    "trains wait . cats , dogs , birds follow children . farmers paint letters , children answer letters . "
    "people like trains , cats , dogs , birds . birds sing . children run , dogs follow children , cats sleep . "
    "letters help farmers . cities work . people chase trains , trains follow people , birds watch people .";

std::vector<std::vector<mv::testing::TestWord>> Sentences() {
    // Starts with one empty sentence so that back() is valid for the first word.
    std::vector<std::vector<mv::testing::TestWord>> sentences(1);
    std::istringstream in(kText);
    std::string word;
    while (in >> word) {
        if (word == ".") {
            sentences.emplace_back();
            continue;
        }
        // A word that Lexicon lacks makes at() throw, so new text needs its words entered there
        // first.
        sentences.back().push_back({word, Lexicon().at(word)});
    }
    // The text's last full stop has already opened another sentence; without this an empty one
    // would go to the parser.
    if (sentences.back().empty()) sentences.pop_back();
    return sentences;
}

void BM_ParseRunningText(benchmark::State& state) {
    const auto sentences = Sentences();
    std::size_t parsed = 0, derivations = 0, featureBytes = 0, cellBytes = 0;
    for (auto _ : state) {
        for (const auto& words : sentences) {
            // Each parse needs a fresh chart, and loading it is kept out of the time. The sums
            // below and the chart's destruction fall after ResumeTiming and are therefore
            // included.
            state.PauseTiming();
            mv::testing::ChartFixture chart;
            chart.Load(words);
            // The benchmark's argument sets the beam width, 0 in one run and 10 in the other.
            chart.Analysis().beamWidth = static_cast<std::uint16_t>(state.range(0));
            state.ResumeTiming();
            benchmark::DoNotOptimize(mv::ChartParser(chart.Analysis(), mv::SmallTestGrammar()).Parse());
            const mv::SentenceAnalysis& analysis = chart.Analysis();
            derivations += analysis.derivationCounter;
            for (const mv::SpanCell& cell : analysis.cells) featureBytes += cell.featureCapacity;
            cellBytes += analysis.cells.size() * sizeof(mv::SpanCell);
            ++parsed;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(parsed));
    // Divides by the sentences parsed over all passes, so the counters don't depend on how many
    // passes were run; the test avoids a division by zero when none was parsed.
    const double perSentence = parsed ? 1.0 / static_cast<double>(parsed) : 0.0;
    state.counters["derivations/sentence"] = static_cast<double>(derivations) * perSentence;
    // Memory is worked out, not measured: derivations times their size, plus the feature capacity
    // of the cells, plus the cells themselves.
    state.counters["chart_bytes/sentence"] =
        static_cast<double>(derivations * sizeof(mv::Derivation) + featureBytes + cellBytes) * perSentence;
}
BENCHMARK(BM_ParseRunningText)->Arg(0)->Arg(10);

}  // namespace
