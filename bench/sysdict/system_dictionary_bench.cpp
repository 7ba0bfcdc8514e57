// The system dictionary as a translation run meets it: opened, then asked
// for a first word (target: open and first look-up under 20 ms), then for
// running text through the rewriting stack. Also reports the file's size
// (target: under 100 MB).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/open_compiled_dictionary.h"

namespace {

void BM_OpenAndFirstLookup(benchmark::State& state) {
    for (auto _ : state) {
        mv::Dictionary_EX dictionary = mv::OpenCompiledDictionaryFile(MV_SYSDICT_FILE);
        auto entries = dictionary.Lookup("translation");
        benchmark::DoNotOptimize(entries.AtEnd());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(MV_SYSDICT_FILE)) / 1e6;
}
BENCHMARK(BM_OpenAndFirstLookup)->Unit(benchmark::kMillisecond);

void BM_OpenStackAndFirstInflectedLookup(benchmark::State& state) {
    for (auto _ : state) {
        const mv::Dictionary_EX stack =
            mv::Dictionary_EX::MakeRewritingComposite({mv::OpenCompiledDictionaryFile(MV_SYSDICT_FILE)});
        auto entries = stack.Lookup("cities");
        benchmark::DoNotOptimize(entries.AtEnd());
    }
}
BENCHMARK(BM_OpenStackAndFirstInflectedLookup)->Unit(benchmark::kMillisecond);

void BM_RunningTextThroughTheStack(benchmark::State& state) {
    const std::vector<std::string> words = {"The",  "children", "went",   "to",     "the",     "library",
                                            "and",  "borrowed", "three",  "books",  "about",   "cities",
                                            "they", "had",      "never",  "visited", "before", "yesterday"};
    const mv::Dictionary_EX stack =
        mv::Dictionary_EX::MakeRewritingComposite({mv::OpenCompiledDictionaryFile(MV_SYSDICT_FILE)});
    for (auto _ : state) {
        for (const std::string& word : words) {
            for (auto entries = stack.Lookup(word); !entries.AtEnd(); entries.Next()) {
                benchmark::DoNotOptimize(entries.Current().KeyText().size());
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_RunningTextThroughTheStack);

}  // namespace
