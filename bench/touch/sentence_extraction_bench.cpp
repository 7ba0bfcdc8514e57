// Cutting the sentence under the pointer out of a 64 KB context whose
// sentence ends are known (target: 2 ms or less per touch).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "touch/sentence_extraction.h"

namespace {

void BM_ExtractSentenceOf64KB(benchmark::State& state) {
    std::string context;
    while (context.size() < 64 * 1024) {
        context += "The quick fox jumps over the lazy dog-\nand runs away.\r";
        context += "> A quoted line of mail goes on here. ";
    }
    // Ends are looked for in the normalised text; place them after every '.'.
    const std::string normalised = mv::touch::JoinJapaneseLines(mv::touch::NormalizeLineEnds(context), true);
    std::vector<unsigned> ends;
    for (std::size_t i = 0; i < normalised.size(); ++i)
        if (normalised[i] == '.') ends.push_back(static_cast<unsigned>(i + 1));
    const mv::touch::SentenceEndsFinder finder = [&](int engine, const std::string&) {
        return engine == 0 ? ends : std::vector<unsigned>();
    };
    const std::size_t offset = context.size() / 2;
    for (auto _ : state) {
        std::string sentence;
        mv::touch::ExtractSentence(context, offset, finder, sentence);
        benchmark::DoNotOptimize(sentence);
    }
}
BENCHMARK(BM_ExtractSentenceOf64KB)->Unit(benchmark::kMicrosecond);

}  // namespace
