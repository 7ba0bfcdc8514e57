// Tokens per second through a chain of stages that only pass tokens on:
// the cost of the pull contract itself, on 1 MB of text.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/pipeline/bench_text.h"
#include "engine/pipeline/stage_chain.h"

namespace mv {
namespace {

// Hands out prepared tokens, then EOF.
class TokenListSource : public Producer {
public:
    explicit TokenListSource(const std::vector<Token>& tokens) : tokens_(tokens) {}
    // Once the list is used up, each further call gives EndOfFile again.
    Token NextToken() override { return next_ < tokens_.size() ? tokens_[next_++] : Token{tokentype::EndOfFile}; }

private:
    const std::vector<Token>& tokens_;
    std::size_t next_ = 0;
};

// Adds one forwarded call per token and nothing else, so the time added by a longer chain is the
// price of the calls.
class PassThrough : public Filter {
public:
    Token NextToken() override { return link_->NextToken(); }
};

// Counts the tokens that reach the end of the chain, EndOfFile left out.
class Counter : public TerminalConsumer {
public:
    bool Pump() override {
        if (TokenTypeOf(Source()->NextToken()) == tokentype::EndOfFile) {
            return false;
        }
        ++count;
        return true;
    }
    std::size_t count = 0;
};

void BM_PassThroughChain(benchmark::State& state) {
    // 1 MB of UTF-16 text cut into words and blanks.
    std::u16string text = bench::MakeEnglishText(512 * 1024);
    // The tokens are made once, ahead of the timed loop, so cutting the text and storing the words
    // are not measured.
    TokenIdGenerator generator;
    TokenTextStore store;
    std::vector<Token> tokens;
    std::size_t start = 0;
    // Runs one step past the last character so that a final word with no blank after it is still
    // closed; the size test comes first and keeps text[k] within the text.
    for (std::size_t k = 0; k <= text.size(); ++k) {
        if (k == text.size() || text[k] == u' ') {
            // No empty words: "a  b" with two blanks gives Word, Space, Space, Word, because at
            // the second blank k equals start.
            if (k > start) {
                Token word = generator.NewToken(tokentype::Word);
                store.SetText(word, text.data() + start, k - start);
                tokens.push_back(word);
            }
            if (k < text.size()) {
                tokens.push_back(generator.NewToken(tokentype::Space));
            }
            start = k + 1;
        }
    }
    std::size_t moved = 0;
    for (auto _ : state) {
        StageChain chain;
        chain.SetHead(std::make_unique<TokenListSource>(tokens));
        for (int k = 0; k < state.range(0); ++k) {
            chain.Append(std::make_unique<PassThrough>());
        }
        auto& tail = chain.SetTail(std::make_unique<Counter>());
        chain.Run();
        // Summed over all iterations, as the rate needs. A token counts once however many stages
        // it passed, so the rate falls as the chain grows.
        moved += tail.count;
    }
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PassThroughChain)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mv
