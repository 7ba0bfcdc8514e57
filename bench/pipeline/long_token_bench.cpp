// Time of the English scanner over one unbroken token as it grows, fed one
// character per token as a client's source feeds it. Scanning must stay
// linear: the fitted complexity should read N, and the time per character
// (ns/char) stay flat from 10k to 80k. 80k letters is past the longest run
// the scanner takes, so it measures the path that hands such a run on whole.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/pipeline/bench_text.h"
#include "engine/pipeline/english/lex_tokenizer.h"
#include "engine/pipeline/stage_chain.h"
#include "engine/pipeline/terminal_consumer.h"

namespace mv {
namespace {

class TokenCounter : public TerminalConsumer {
public:
    bool Pump() override { return TokenTypeOf(Source()->NextToken()) != tokentype::EndOfFile; }
};

void ScanText(benchmark::State& state, const std::u16string& text) {
    for (auto _ : state) {
        StageChain chain;
        chain.SetHead(std::make_unique<bench::PiecewiseTextSource>(text, 1));
        chain.Append(std::make_unique<LexTokenizer>());
        chain.SetTail(std::make_unique<TokenCounter>());
        chain.Run();
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(text.size()));
    state.counters["ns/char"] = benchmark::Counter(static_cast<double>(text.size() * state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OneLongWord(benchmark::State& state) {
    std::u16string word;
    for (std::int64_t k = 0; k < state.range(0); ++k) word += static_cast<char16_t>(u'a' + k % 26);
    ScanText(state, u"x " + word + u" y");
}
BENCHMARK(BM_OneLongWord)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Complexity()->Unit(benchmark::kMillisecond);

// Many short lexemes in one long run, the worst case of longest-match scanning.
void BM_LongRunOfShortLexemes(benchmark::State& state) {
    std::u16string run;
    while (run.size() < static_cast<std::size_t>(state.range(0))) run += u"ab/";
    ScanText(state, u"x " + run + u" y");
}
BENCHMARK(BM_LongRunOfShortLexemes)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mv
