// Characters per second through the English scanner and the sentence-end
// rules, on a large generated English text.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/pipeline/bench_text.h"
#include "engine/pipeline/english/english_sentence_end_finder.h"
#include "engine/pipeline/english/lex_tokenizer.h"
#include "engine/pipeline/stage_chain.h"

namespace mv {
namespace {

// Pieces the size a client source reads.
class ChunkedTextSource : public bench::PiecewiseTextSource {
public:
    // Up to 4096 characters per token, the last piece being shorter. The text is held by reference
    // and must outlive the chain.
    explicit ChunkedTextSource(const std::u16string& text) : PiecewiseTextSource(text, 4096) {}
};

// Pulls one token per Pump and counts those that end a sentence; false at EndOfFile tells that
// nothing more follows.
class SentenceCounter : public TerminalConsumer {
public:
    bool Pump() override {
        std::uint32_t type = TokenTypeOf(Source()->NextToken());
        sentences += type == tokentype::EndOfSentence;
        return type != tokentype::EndOfFile;
    }
    std::size_t sentences = 0;
};

// Uses the same text, source and tail as the benchmark below but leaves out the sentence-end
// stage, so the difference between the two times is the cost of the sentence rules.
void BM_ScannerOnly(benchmark::State& state) {
    std::u16string text = bench::MakeEnglishText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        StageChain chain;
        chain.SetHead(std::make_unique<ChunkedTextSource>(text));
        chain.Append(std::make_unique<LexTokenizer>());
        chain.SetTail(std::make_unique<SentenceCounter>());
        chain.Run();
    }
    // kIsRate divides by the elapsed time, so the value given must be the total over all
    // iterations: ten passes over 1,048,576 characters count as 10,485,760.
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(text.size() * state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScannerOnly)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ScannerAndSentenceEnds(benchmark::State& state) {
    std::u16string text = bench::MakeEnglishText(static_cast<std::size_t>(state.range(0)));
    std::size_t sentences = 0;
    for (auto _ : state) {
        StageChain chain;
        chain.SetHead(std::make_unique<ChunkedTextSource>(text));
        chain.Append(std::make_unique<LexTokenizer>());
        chain.Append(std::make_unique<EnglishSentenceEndFinder>());
        auto& tail = chain.SetTail(std::make_unique<SentenceCounter>());
        chain.Run();
        // The tail belongs to the chain and dies with it at the end of the iteration, so the count
        // is copied out first. The text is the same in each pass, so the last count stands for
        // all.
        sentences = tail.sentences;
    }
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(text.size() * state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["sentences"] = static_cast<double>(sentences);
}
BENCHMARK(BM_ScannerAndSentenceEnds)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mv
