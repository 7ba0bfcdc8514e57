// The learning-weights store with 100,000 records: GetWeight through a
// compiled dictionary's learning interface (key building included; target at
// least 200,000 per second), and reading and writing the whole file (target
// at most 2 s each).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/dictcompiler/compiled_dictionary_writer.h"
#include "engine/analysis/pos_names.h"
#include "engine/browsing/learning/compiled_learning_interface_helper.h"
#include "engine/browsing/learning/stats_file.h"
#include "engine/browsing/learning/stats_file_registry.h"
#include "engine/dictionary/open_compiled_dictionary.h"

namespace {

// The total is made of two parts: 99,000 filler records written by the fixture and 1,000 for the
// dictionary's own entries, which BM_GetWeight sets.
constexpr int kRecords = 100000;
constexpr int kDictionaryEntries = 1000;

// Builds the dictionary and the weights file on disk once for all three benchmarks. The process
// number in the folder name keeps parallel runs apart. folder must stay the first member, because
// the initializers of the two paths read it.
struct Fixture {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mv_learning_bench_" + std::to_string(getpid()));
    std::string dictionary = (folder / "bench.sdej").string();
    std::string weights = (folder / "bench- Weights.xml").string();

    Fixture() {
        std::filesystem::create_directories(folder);
        mv::dictcompiler::DictionarySource source;
        // Each entry gets exactly one fine POS with one paraphrase, which BM_GetWeight relies on.
        // Zero padding makes text order equal number order: w00009 comes before w00010.
        for (int i = 0; i < kDictionaryEntries; ++i) {
            mv::dictcompiler::FinePOSSource fp;
            fp.posCode = mv::POSCodeOfName("N");
            fp.grammarCodes = {"n1", "", ""};
            mv::dictcompiler::ParaphraseSource pp;
            pp.translation = "x";
            pp.key = i;
            fp.paraphrases = {pp};
            char headword[16];
            std::snprintf(headword, sizeof headword, "w%05d", i);
            source.entries.push_back({headword, {fp}});
        }
        mv::dictcompiler::WriteCompiledDictionaryFile(source, dictionary);

        mv::InstallLearningWeightsStore();
        mv::StatsFile* file = mv::StatsFileRegistry::Instance().Attach(weights);
        for (int i = 0; i < kRecords - kDictionaryEntries; ++i) {
            // The digits are ASCII, so widening them char by char gives correct UTF-16. The
            // differing numbers keep the keys distinct, and none overwrites another.
            const std::string n = std::to_string(i);
            file->SetWeight({u"filler" + std::u16string(n.begin(), n.end()), u"feat", u"1"}, 0.5f);
        }
        mv::StatsFileRegistry::Instance().Detach(file);
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

// The library may call a benchmark function several times while it settles the iteration count;
// the static keeps the costly setup to the first call and removes the folder at exit.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_GetWeight(benchmark::State& state) {
    Fixture& fixture = Shared();
    const mv::Dictionary_EX dictionary = mv::OpenCompiledDictionaryFile(fixture.dictionary);
    auto* learning = dictionary.GetLearningInterface(false);
    learning->SetStatsFile(fixture.weights.c_str());
    std::vector<std::pair<mv::FinePOS_EX, mv::Paraphrase_EX>> pairs;
    // Current is taken without an AtEnd check because the fixture gave every entry one fine POS
    // and one paraphrase. Setting a weight for each pair means that the timed lookups ask for keys
    // that have a record.
    for (auto it = dictionary.AllEntries(); !it.AtEnd(); it.Next()) {
        const mv::FinePOS_EX finePOS = it.Current().FinePOSes().Current();
        pairs.emplace_back(finePOS, finePOS.Paraphrases().Current());
        learning->SetWeight(pairs.back().first, pairs.back().second, 0.25f);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        float weight = 0.0f;
        const auto& [finePOS, paraphrase] = pairs[next];
        benchmark::DoNotOptimize(learning->GetWeight(finePOS, paraphrase, weight));
        // Steps through all 1,000 pairs and wraps from 999 to 0, so the loop does not measure one
        // repeated key.
        next = next + 1 == pairs.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    learning->SetStatsFile(nullptr);
}
BENCHMARK(BM_GetWeight);

void BM_ReadWeightsFile(benchmark::State& state) {
    Fixture& fixture = Shared();
    for (auto _ : state) {
        // A new object on every pass, so the timing covers its construction and destruction, not
        // just the count.
        mv::StatsFile file(fixture.weights);
        benchmark::DoNotOptimize(file.RecordCount());
    }
}
BENCHMARK(BM_ReadWeightsFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteWeightsFile(benchmark::State& state) {
    Fixture& fixture = Shared();
    for (auto _ : state) {
        // Loading the file is kept out of the figure. The object is destroyed at the end of the
        // pass, after timing has resumed, so its destructor is counted with WriteBack.
        state.PauseTiming();
        mv::StatsFile file(fixture.weights);
        state.ResumeTiming();
        file.WriteBack();
    }
}
BENCHMARK(BM_WriteWeightsFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
