// Exact look-ups per second in a compiled dictionary of 200,000 headwords.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/dictcompiler/compiled_dictionary_writer.h"
#include "engine/dictionary/open_compiled_dictionary.h"

namespace {

// Writes a dictionary of generated headwords to a temporary file and times opening it, finding
// words that it holds and failing to find words that it lacks. The benchmarks share one fixture,
// which is built on first use and removes its file when the program exits. Each benchmark opens
// that file for itself and cycles through the fixture's shuffled words or its list of misses.
constexpr int kHeadwords = 200000;

// Pronounceable made-up words, so that headwords share prefixes as real ones do.
std::string MakeWord(std::mt19937& random) {
    // The upper bound of pick below must stay one less than the number of syllables, now 11 for
    // 12.
    static const char* const syllables[] = {"ka", "te", "ri", "so", "mun", "pel", "dor", "ax", "qui", "zen", "lo", "bra"};
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_int_distribution<int> pick(0, 11);
    std::string word;
    for (int i = count(random); i > 0; --i) word += syllables[pick(random)];
    return word;
}

struct Fixture {
    Fixture() {
        // The fixed seed gives the same words and the same shuffle on each run with the same
        // standard library, which keeps results comparable.
        std::mt19937 random(12345);
        mv::dictcompiler::DictionarySource source;
        source.entries.reserve(kHeadwords);
        for (int i = 0; i < kHeadwords; ++i) {
            // The suffix sets apart many words that drew the same syllables, but headwords can
            // still repeat: entries 5 and 102 both get the suffix 5.
            std::string word = MakeWord(random) + std::to_string(i % 97);
            mv::dictcompiler::FinePOSSource fp;
            fp.posCode = 22;
            mv::dictcompiler::ParaphraseSource pp;
            pp.translation = "t" + std::to_string(i);
            fp.paraphrases.push_back(pp);
            source.entries.push_back({word, {fp}});
            words.push_back(word);
        }
        // The process id in the name keeps two benchmark programs running at once from sharing a
        // file.
        path = std::filesystem::temp_directory_path() / ("mv_dictionary_bench_" + std::to_string(::getpid()) + ".sdej");
        mv::dictcompiler::WriteCompiledDictionaryFile(source, path.string());
        // Look-ups then do not follow the order in which the entries were handed to the writer.
        std::shuffle(words.begin(), words.end(), random);
        // Headwords consist of the syllables and digits alone, so a word ending in "#" can never
        // be among them.
        for (std::string& miss : misses) miss = MakeWord(random) + "#";
    }
    ~Fixture() { std::filesystem::remove(path); }

    std::filesystem::path path;
    std::vector<std::string> words;
    std::string misses[1024];
};

Fixture& Data() {
    // The language lets one thread initialise a local static while others wait, so the run with
    // four threads builds the file once.
    static Fixture fixture;
    return fixture;
}

void BM_ExactLookupHit(benchmark::State& state) {
    // Opened ahead of the loop, so neither building the fixture nor opening the file is timed.
    // With several threads each has its own dictionary object on the same file.
    mv::Dictionary_EX dictionary = mv::OpenCompiledDictionaryFile(Data().path.string());
    const auto& words = Data().words;
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = dictionary.Lookup(words[i++ % words.size()]);
        benchmark::DoNotOptimize(it.AtEnd());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactLookupHit);

void BM_ExactLookupMiss(benchmark::State& state) {
    mv::Dictionary_EX dictionary = mv::OpenCompiledDictionaryFile(Data().path.string());
    std::size_t i = 0;
    for (auto _ : state) {
        // The divisor must match the size of the misses array.
        auto it = dictionary.Lookup(Data().misses[i++ % 1024]);
        benchmark::DoNotOptimize(it.AtEnd());
    }
    state.SetItemsProcessed(state.iterations());
}
// Registers the hit benchmark a second time, now with four threads looking up at once.
BENCHMARK(BM_ExactLookupHit)->Threads(4);
BENCHMARK(BM_ExactLookupMiss);

void BM_OpenDictionary(benchmark::State& state) {
    for (auto _ : state) {
        mv::Dictionary_EX dictionary = mv::OpenCompiledDictionaryFile(Data().path.string());
        benchmark::DoNotOptimize(dictionary.Get());
    }
}
BENCHMARK(BM_OpenDictionary);

}  // namespace
