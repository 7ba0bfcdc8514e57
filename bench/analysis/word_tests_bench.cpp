// Per-token word tests of the sentence-end rules and the measure-unit
// splitter over a stream of words.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/analysis/measure_unit_splitter.h"
#include "engine/analysis/word_tests.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace {

const std::vector<std::u16string>& SampleWords() {
    static const std::vector<std::u16string> words = {u"The", u"engine", u"weighs", u"10kg", u"and", u"runs",
                                                      u"at", u"3000rpm", u"WITHOUT", u"noise", u"1.5GB", u"oughtn"};
    return words;
}

void BM_IsCommonWordW(benchmark::State& state) {
    const std::vector<std::u16string>& words = SampleWords();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mv::IsCommonWordW(words[next]));
        next = (next + 1) % words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsCommonWordW);

// Hands out Word tokens for the sample words for ever.
class WordSource : public mv::Producer {
public:
    mv::Token NextToken() override {
        mv::Token token = tokenIdGenerator_->NewToken(mv::tokentype::Word);
        tokenTextStore_->SetText(token, SampleWords()[next_]);
        next_ = (next_ + 1) % SampleWords().size();
        return token;
    }

private:
    std::size_t next_ = 0;
};

void BM_MeasureUnitSplitter(benchmark::State& state) {
    mv::TokenIdGenerator generator;
    mv::TokenTextStore store;
    WordSource source;
    source.SetTokenIdGenerator(&generator);
    source.SetTokenTextStore(&store);
    mv::MeasureUnitSplitter splitter(&source, &store, &generator);
    for (auto _ : state) benchmark::DoNotOptimize(splitter.NextToken());
    state.SetItemsProcessed(state.iterations());
}
// A fixed count keeps one chain within its 24-bit token serials.
BENCHMARK(BM_MeasureUnitSplitter)->Iterations(1000000);

}  // namespace
