// Look-ups per second through the whole translator stack (rewriting
// dictionaries combined into one composite) over running English text.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/dictcompiler/compiled_dictionary_writer.h"
#include "engine/analysis/pos_names.h"
#include "engine/dictionary/open_compiled_dictionary.h"

namespace {

// Times look-ups of running English text in a rewriting composite built over one small compiled
// dictionary. The fixture writes the word table below to a temporary file, splits this text into
// words, and removes the file at exit. The benchmark opens the file, wraps it in the composite and
// walks through the entries found for one word after another. The text has many forms that the
// table lacks, such as "colour" and "travelling", where the table has "color" and "travel".
const char* const kText =
    "The committee reopened the colour survey after the travelling engineers had misread the "
    "e-mail about the boxes of catalogues that were delivered to the centre on Monday and the "
    "results showed that most of the overworked staff preferred the older systems because they "
    "were simpler to use and cheaper to maintain than the new automated ones which kept failing "
    "whenever the network was busy or the servers were being upgraded by the night shift";

// Pairs of a headword and the name of its part of speech. The headwords are base forms in American
// spelling: "reopened" and "misread" in the text have no row of their own, just "open" and "read".
const char* const kLexicon[][2] = {
    {"the", "ART"},    {"committee", "N"}, {"open", "VT01"},  {"color", "N"},    {"survey", "N"},
    {"after", "PREP"}, {"travel", "VI01"}, {"engineer", "N"}, {"have", "VT01"},  {"read", "VT01"},
    {"e-mail", "N"},   {"about", "PREP"},  {"box", "N"},      {"of", "PREP"},    {"catalog", "N"},
    {"that", "PRN"},   {"be", "VI01"},     {"deliver", "VT01"}, {"to", "PREP"},  {"center", "N"},
    {"on", "PREP"},    {"Monday", "N"},    {"and", "CONJ"},   {"result", "N"},   {"show", "VT01"},
    {"most", "ADJ"},   {"work", "VI01"},   {"staff", "N"},    {"prefer", "VT01"}, {"old", "ADJ"},
    {"system", "N"},   {"because", "CONJ"}, {"they", "PRN"},  {"simple", "ADJ"}, {"use", "VT01"},
    {"cheap", "ADJ"},  {"maintain", "VT01"}, {"than", "CONJ"}, {"new", "ADJ"},   {"automate", "VT01"},
    {"one", "N"},      {"which", "PRN"},   {"keep", "VT01"},  {"fail", "VI01"},  {"whenever", "CONJ"},
    {"network", "N"},  {"busy", "ADJ"},    {"or", "CONJ"},    {"server", "N"},   {"upgrade", "VT01"},
    {"by", "PREP"},    {"night", "N"},     {"shift", "N"},
};

struct Fixture {
    Fixture() {
        mv::dictcompiler::DictionarySource source;
        source.number = 50;
        // Each row becomes one entry with one part of speech and one translation made from the
        // word, so "box" gets "t_box".
        for (const auto& [word, pos] : kLexicon) {
            mv::dictcompiler::FinePOSSource fp;
            const int code = mv::POSCodeOfName(pos);
            // A name that yields no positive code falls back to the code of a noun, so the row
            // still gets an entry.
            fp.posCode = code > 0 ? code : mv::POSCodeOfName("N");
            mv::dictcompiler::ParaphraseSource pp;
            pp.translation = std::string("t_") + word;
            fp.paraphrases.push_back(pp);
            source.entries.push_back({word, {fp}});
        }
        // The process id keeps benchmark programs that run at the same time from overwriting each
        // other's file.
        path = std::filesystem::temp_directory_path() / ("mv_rewriting_bench_" + std::to_string(::getpid()) + ".sdej");
        mv::dictcompiler::WriteCompiledDictionaryFile(source, path.string());
        std::istringstream in(kText);
        // Splits at white space alone, so "e-mail" stays one word and the first "The" keeps its
        // capital. Repeated words are kept, which gives frequent ones like "the" the same weight
        // as in the text.
        for (std::string word; in >> word;) words.push_back(word);
    }
    ~Fixture() { std::filesystem::remove(path); }

    std::filesystem::path path;
    std::vector<std::string> words;
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void BM_StackLookupRunningText(benchmark::State& state) {
    mv::Dictionary_EX compiled = mv::OpenCompiledDictionaryFile(Data().path.string());
    // The composite is made once before the loop, so the figure covers look-ups and not the
    // building of the stack.
    mv::Dictionary_EX stack = mv::Dictionary_EX::MakeRewritingComposite({compiled});
    const auto& words = Data().words;
    std::size_t i = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        // Walks to the end of the results instead of stopping at the first, so the cost of
        // producing all entries for a word is included. The index wraps round to the first word
        // after the last.
        for (auto it = stack.Lookup(words[i++ % words.size()]); !it.AtEnd(); it.Next()) ++entries;
    }
    // Using the total keeps the compiler from dropping the counting in the loop as dead work.
    benchmark::DoNotOptimize(entries);
    // An item is one word looked up, however many entries it yields.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StackLookupRunningText);

}  // namespace

