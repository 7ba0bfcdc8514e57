// Replace All of 10,000 matches in a 1 MB text (target 1 s).

#include <string>

#include <benchmark/benchmark.h>

#include "quick/window/text_search.h"

namespace {

// Times replacing every match in a fresh copy of one text, so no pass starts from replaced text;
// the copying is timed too. Each piece is 52 units with one match, so reaching 524,288 units takes
// 10,083 pieces.
void BM_ReplaceAll(benchmark::State& state) {
    std::u16string text;
    const std::u16string filler(44, u'x');
    while (text.size() < 512 * 1024) text += filler + u" needle ";
    const mv::quick::SearchParameters parameters{u"needle", false, true, false};
    std::size_t replaced = 0;
    for (auto _ : state) {
        std::u16string copy = text;
        replaced = mv::quick::ReplaceAllInText(copy, parameters, u"thread");
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["matches"] = static_cast<double>(replaced);
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond);

}  // namespace
