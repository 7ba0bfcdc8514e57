// Loading 100,000 examples, and a search of every field for a Japanese phrase
// over them from the first call to Done.
#include <benchmark/benchmark.h>

#include "examples/engine/example_search.h"
#include "examples/engine/example_store.h"
#include "platform/win32/codepage.h"

namespace {

using namespace mv::examples;

class CountingSink : public SearchSink {
public:
    std::int32_t PreSearch(std::int32_t) override { return 1000; }
    void NotifyCount(std::int32_t) override {}
    void FoundData(const std::string&, const std::string&, const std::string&, std::int32_t) override { ++hits; }
    void Done(std::int32_t) override {}
    long hits = 0;
};

void BM_LoadExamples(benchmark::State& state) {
    for (auto _ : state) {
        ExampleStore store;
        if (!store.Open(MV_EXAMPLES_FILE, "", "")) state.SkipWithError("no examples file");
        benchmark::DoNotOptimize(store.examples().size());
    }
}
BENCHMARK(BM_LoadExamples)->Unit(benchmark::kMillisecond);

void BM_SearchEveryFieldForJapanese(benchmark::State& state) {
    ExampleStore store;
    if (!store.Open(MV_EXAMPLES_FILE, "", "")) state.SkipWithError("no examples file");
    const std::string query = mv::ToNarrow(u"\u4f1a\u8b70\u5ba4", CP_SJIS);  // in no field: every field is compared
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        CountingSink sink;
        RunSearch(&store, MakeSearchParameters(7, query, 0), cancel, sink);
        benchmark::DoNotOptimize(sink.hits);
    }
}
BENCHMARK(BM_SearchEveryFieldForJapanese)->Unit(benchmark::kMillisecond);

}  // namespace
