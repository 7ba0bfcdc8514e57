// Look-ups through the file object of a user dictionary of 50,000 nouns
// (target: 100,000 LookupInflectionsEx per second), and the time to open
// such a file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/userdict/com/ud_file_object.h"
#include "engine/userdict/ud_file_50.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/codepage.h"

namespace {

constexpr int kEntries = 50000;

// Writes i in base 26, lowest digit first, after a leading "w", so different numbers give
// different words: 0 gives "wa", 27 gives "wbb". The size test makes the loop run once for 0,
// which would otherwise leave a bare "w".
std::u16string Word(int i) {
    std::u16string word = u"w";
    for (int n = i; n > 0 || word.size() == 1; n /= 26) word.push_back(static_cast<char16_t>(u'a' + n % 26));
    return word;
}

// The first call builds the file and later calls return the same path, so both benchmarks share
// one dictionary per process. Each calls this before its timed loop, which keeps the build out of
// the figures.
const std::string& DictionaryPath() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("mv_ud_bench_" + std::to_string(::getpid()) + ".mvuej"))
                                     .string();
        std::filesystem::remove(file);
        mv::UDFile_EX_50 dictionary(file, 1);
        for (int i = 0; i < kEntries; ++i) {
            mv::UDEntryInOSS_EX entry;
            entry.SetGrossPOS(3);
            entry.SetSourceInflection(0, Word(i));
            // A plural can equal another entry's base form: "was" comes from entry 0 here and is
            // also Word(468).
            entry.SetSourceInflection(1, Word(i) + u"s");
            entry.SetTranslation(u"\u308a\u3093\u3054");
            dictionary.AddEntry(entry);
        }
        std::atexit([] { std::filesystem::remove(DictionaryPath()); });
        return file;
    }();
    return path;
}

void BM_OpenUserDictionary(benchmark::State& state) {
    const std::string& path = DictionaryPath();
    for (auto _ : state) {
        // Opened and destroyed in each pass, so the time covers closing too.
        mv::UDFile_EX_50 dictionary(path, 0);
        benchmark::DoNotOptimize(dictionary.NumberOfEntries());
    }
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_OpenUserDictionary)->Unit(benchmark::kMillisecond);

void BM_LookupInflectionsEx(benchmark::State& state) {
    mv::InstallUserDictionaryFiles();
    mv::ComPtr<IDispatch> dispatch;
    dispatch.Attach(mv::OpenUserDictionaryDispatch(mv::ToWide(DictionaryPath()), 1));
    mv::ComPtr<IUDFileTranslation> file;
    dispatch->QueryInterface(IID_IUDFileTranslation, file.ReleaseAndGetVoidAddressOf());
    std::vector<mv::Bstr> queries;
    // The step of 47 spreads the queries over the file, from entry 0 to 46953 (999 * 47), each a
    // stored base form. Building the strings here keeps that cost out of the loop.
    for (int i = 0; i < 1000; ++i) queries.emplace_back(Word(i * 47 % kEntries));
    std::size_t next = 0;
    for (auto _ : state) {
        // Declared inside the loop so that each pass starts with an empty pointer and releases its
        // iterator, which is timed with the look-up.
        mv::ComPtr<IUDEntryIterator> found;
        LONG longer = 0;
        file->LookupInflectionsEx(queries[next].Get(), found.GetAddressOf(), &longer);
        benchmark::DoNotOptimize(found.Get());
        next = (next + 1) % queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupInflectionsEx);

}  // namespace

BENCHMARK_MAIN();
