// Romaji to Japanese text, as the output writer converts a sentence: syllables,
// stem hyphens, brace literals and pseudo-words. Reported in input characters
// (bytes) per second.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/generation/text/kana_romaji.h"
#include "engine/generation/text/romaji_converter.h"

namespace {

std::string SampleRomaji(std::size_t bytes) {
    // Kanji braces are code page 932 bytes: 食 = 0x90 0x48, 私 = 0x8E 0x84.
    const std::string sentence =
        "{\x8E\x84}ha {\x90\x48}beta kaw-ou to omoQte imasu {zxjCOMMA} sikasi tya-ya ni ikimasita ";
    std::string text;
    while (text.size() < bytes) text += sentence;
    return text;
}

void BM_RomajiToJapanese(benchmark::State& state) {
    const std::string text = SampleRomaji(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        mv::RomajiConverter converter;
        converter.Convert(text);
        benchmark::DoNotOptimize(converter.Output().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RomajiToJapanese)->Arg(100)->Arg(100000);

void BM_KanaToRomaji(benchmark::State& state) {
    mv::RomajiConverter converter;
    converter.Convert(SampleRomaji(static_cast<std::size_t>(state.range(0))));
    const std::string kana = converter.Output();
    for (auto _ : state) benchmark::DoNotOptimize(mv::KanaToRomaji(kana).romaji.data());
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(kana.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_KanaToRomaji)->Arg(100000);

}  // namespace
