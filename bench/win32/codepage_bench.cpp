// Throughput of code page 932 conversion, which the engine runs on every
// sentence and dictionary entry.

#include <string>

#include <benchmark/benchmark.h>

#include "platform/win32/codepage.h"

namespace {

// Appends whole samples, so no two-byte character is cut at the end and the result may exceed the
// request. The sample is 34 bytes, so asking for 64 gives 68.
std::string JapaneseText(std::size_t bytes) {
    // "日本語の文と English words, ｶﾀｶﾅ."
    const std::string sample = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x82\xc6 English words, \xb6\xc0\xb6\xc5. ";
    std::string text;
    while (text.size() < bytes) text += sample;
    return text;
}

void NarrowToWide932(benchmark::State& state) {
    const std::string text = JapaneseText(static_cast<std::size_t>(state.range(0)));
    // One UTF-16 unit per input byte is enough, because a code page 932 character takes one or two
    // bytes and becomes one unit.
    std::u16string out(text.size(), u'\0');
    for (auto _ : state) {
        const int n = MultiByteToWideChar(932, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                          static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void WideToNarrow932(benchmark::State& state) {
    const std::u16string wide = mv::ToWide(JapaneseText(static_cast<std::size_t>(state.range(0))), 932);
    // Two bytes per unit is the most code page 932 needs.
    std::string out(wide.size() * 2, '\0');
    for (auto _ : state) {
        const int n = WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                          static_cast<int>(out.size()), nullptr, nullptr);
        benchmark::DoNotOptimize(n);
    }
    // Counts the UTF-16 input. One sample is 56 bytes here but 34 in the narrow benchmark, so
    // equal bytes per second do not mean equal characters per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wide.size() * sizeof(char16_t)));
}

// Builds both result strings on every pass, so their construction is part of the time.
void RoundTripShortStrings932(benchmark::State& state) {
    const std::string word = "\x96\x7c\x96\xf3";  // a typical dictionary headword
    for (auto _ : state) benchmark::DoNotOptimize(mv::ToNarrow(mv::ToWide(word, 932), 932));
}

}  // namespace

BENCHMARK(NarrowToWide932)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(WideToNarrow932)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(RoundTripShortStrings932);
