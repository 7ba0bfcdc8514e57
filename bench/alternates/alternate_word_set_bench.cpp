// Alternate-word sets per second for a verb with 50 translations in a
// compiled dictionary: look-up, collection, filtering, order and reports.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/dictcompiler/compiled_dictionary_writer.h"
#include "engine/analysis/pos_names.h"
#include "engine/dictionary/grammar_categories.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/open_compiled_dictionary.h"
#include "engine/generation/alternates/alternate_word_set.h"

namespace {

namespace dc = mv::dictcompiler;

constexpr int kReadings = 5;
// Must stay at 10 or less: the translation's text uses t as a single digit, and 5 readings of 10
// give the 50 translations.
constexpr int kTranslationsPerReading = 10;

// "take": five verb readings (two phrasal) of ten translations each.
mv::Dictionary_EX OpenBenchDictionary(const std::filesystem::path& path) {
    dc::DictionarySource source;
    dc::EntrySource take{"take", {}};
    const char* particles[kReadings] = {"", "", "up", "off", ""};
    for (int r = 0; r < kReadings; ++r) {
        dc::FinePOSSource reading;
        reading.posCode = mv::POSCodeOfName("VT01");
        // Readings 2 and 3 get "up" and "off"; the other three carry an empty particle.
        reading.grammarCodes[1] = particles[r];
        for (int t = 0; t < kTranslationsPerReading; ++t) {
            dc::ParaphraseSource translation;
            // Reading 3, translation 7 becomes "{w37}r-", so no two translations share a text.
            translation.translation = "{w" + std::to_string(r) + std::to_string(t) + "}r-";
            translation.conjugationClass = mv::JapaneseCategoryCode("VCr");
            // The factor of 100 keeps keys apart between readings: reading 3, translation 7 gets
            // 307.
            translation.key = r * 100 + t;
            reading.paraphrases.push_back(translation);
        }
        take.finePOSes.push_back(reading);
    }
    source.entries.push_back(take);
    dc::WriteCompiledDictionaryFile(source, path.string());
    return mv::OpenCompiledDictionaryFile(path.string());
}

void BM_AlternateWordSet(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time from writing the same file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("mv_alternates_bench_" + std::to_string(getpid()) + ".sdej");
    {
        // Built once, outside the timed loop. The enclosing block ends the life of settings, and
        // of the dictionary it holds, before the file is removed below.
        const mv::AlternateWordSettings settings{{OpenBenchDictionary(path)}, 2};
        const mv::AltWordInfo info{0, static_cast<std::uint16_t>(mv::JapaneseCategoryToConjugationCode(
                                          mv::JapaneseCategoryCode("VCr"))),
                                   4, static_cast<std::uint32_t>(mv::POSCodeToGrammarCategory(mv::POSCodeOfName("VT01")))};
        // w00 in its polite past form.
        const std::string target = "w00\x82\xe8\x82\xdc\x82\xb5\x82\xbd";
        std::size_t reported = 0;
        // Counts the reports and drops their content, which keeps the callback's own cost small.
        const mv::AlternateReport report = [&](mv::ReportedAlternate&&) { ++reported; };
        for (auto _ : state) {
            // The set is destroyed at the end of each pass, so its release is timed along with its
            // making.
            auto set = mv::NewAlternateWordSet("take", target, info, settings, report);
            benchmark::DoNotOptimize(set.get());
        }
        state.SetItemsProcessed(state.iterations());
        // reported adds up over all passes, so the division gives the alternates of a single set.
        state.counters["alternates"] = static_cast<double>(reported) / static_cast<double>(state.iterations());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_AlternateWordSet)->Unit(benchmark::kMicrosecond);

}  // namespace
