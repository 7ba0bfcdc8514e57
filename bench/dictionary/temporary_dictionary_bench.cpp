// The temporary dictionary's common sequence: look a word up, add it when it
// is missing, give it a reading from a template; and word-list queries.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/dictionary/generic_entry_template.h"
#include "engine/dictionary/temporary_dictionary.h"
#include "engine/dictionary/word_list_lookups.h"

namespace {

// Times two uses of the temporary dictionary: filling a fresh one with words that it lacks, and
// asking a word-list view of a filled one about its words. Both take their input from this
// generator, whose fixed seed makes runs comparable. It joins one to four syllables per word and
// does not remove repeats.
std::vector<std::string> MakeWords(int count) {
    static const char* const syllables[] = {"ka", "te", "ri", "so", "mun", "pel", "dor", "ax", "qui", "zen"};
    std::mt19937 random(4321);
    std::uniform_int_distribution<int> length(1, 4);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        std::string word;
        for (int k = length(random); k > 0; --k) word += syllables[pick(random)];
        words.push_back(word);
    }
    return words;
}

// One sentence's unknown words: a fresh dictionary, each word looked up and
// added with a generic reading when absent.
void BM_LookUpThenAddUnknownWords(benchmark::State& state) {
    std::vector<std::string> words = MakeWords(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new dictionary per round is essential: with a kept one, each word would be found from
        // the second round on and nothing more would be added.
        mv::Dictionary_EX dictionary = mv::Dictionary_EX::CreateTemporaryDictionary();
        for (const std::string& word : words) {
            // Skips words added earlier in the same round. About a quarter of the words have a
            // single syllable, so among 2,000 some 500 share just ten spellings.
            if (!dictionary.Lookup(word).AtEnd()) continue;
            mv::Entry_EX entry = dictionary->AddEntry(word);
            mv::FinePOS_EX fp = entry.AddFinePOS();
            // The part of speech and its new paraphrase are both filled from the template named
            // here, with the word itself passed along.
            mv::ApplyGenericEntryTemplateByName(fp, fp.AddParaphrase(), word.c_str(), mv::kUseSurfaceForm, "N_GENERIC");
        }
        benchmark::DoNotOptimize(dictionary);
    }
    // Counts the words looked up, repeats included, and not the entries added.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LookUpThenAddUnknownWords)->Arg(40)->Arg(2000);

void BM_CannotEndSentenceQuery(benchmark::State& state) {
    mv::Dictionary_EX dictionary = mv::Dictionary_EX::CreateTemporaryDictionary();
    std::vector<std::string> words = MakeWords(5000);
    for (const std::string& word : words) {
        mv::Entry_EX entry = dictionary->AddEntry(word);
        // Words of even length get the flag set and the others get it cleared: "kate" with 4
        // letters is set, "mun" with 3 is not. The queries below therefore meet both answers.
        entry->SetCannotEndSentence(entry.AddFinePOS().Id(), word.size() % 2 == 0);
    }
    mv::CannotEndSentInterface_Lookup list(dictionary.Get());
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.Contains(words[next].c_str()));
        // Starts again at the first word after the last, so the index stays valid for any number
        // of iterations.
        next = (next + 1) % words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CannotEndSentenceQuery);

}  // namespace
