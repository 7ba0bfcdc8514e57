// Exact look-ups in an archive of 20,000 records (target: at least 20,000
// look-ups a second on one core). The archive is built before timing.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/memory/tbe_file.h"

namespace {

// Times exact look-ups that find their record. The first call fills one archive with numbered
// sentences inside a single update, and later calls reuse it. Each run then draws 1,024 stored
// keys with a fixed seed, so every run asks for the same sentences in the same order. The timed
// loop cycles through them between AddUser and RemoveUser.
constexpr int kRecords = 20000;

// Spells the digits of i as words, lowest digit first: 120 gives "Sentence 120 the red small." and
// 0 gives "Sentence 0." with no words. The number itself keeps the keys distinct.
std::string Sentence(int i) {
    static const char* const words[] = {"the", "small", "red", "house", "stands", "near", "a", "river", "in", "town"};
    std::string text = "Sentence " + std::to_string(i);
    for (int k = i; k > 0; k /= 10) text += std::string(" ") + words[k % 10];
    return text + ".";
}

class Archive {
public:
    Archive() {
        path_ = std::filesystem::temp_directory_path() / ("mv_archive_bench_" + std::to_string(::getpid()) + ".tma");
        std::ofstream(path_).close();
        file_.Open(path_.string(), true);
        file_.BeginUpdate();
        for (int i = 0; i < kRecords; ++i) {
            mv::TBERecord record;
            record.key = Sentence(i);
            record.dearu = "translation " + std::to_string(i);
            file_.AddRecord(record);
        }
        file_.EndUpdate();
    }
    // The archive is closed before its file is removed.
    ~Archive() {
        file_.Close();
        std::filesystem::remove(path_);
    }
    mv::TBE_File& File() { return file_; }

private:
    std::filesystem::path path_;
    mv::TBE_File file_;
};

void BM_ExactLookup(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the 20,000 records are stored only once.
    static Archive archive;
    std::mt19937 random(20000);
    std::vector<std::string> queries;
    for (int i = 0; i < 1024; ++i) queries.push_back(Sentence(static_cast<int>(random() % kRecords)));
    std::size_t next = 0;
    mv::TBERecord record;
    // A translation run holds its archives' shared lock while it runs.
    archive.File().AddUser();
    for (auto _ : state) {
        // The mask wraps the index from 1023 back to 0, which works because 1,024 is a power of
        // two. The copy of the query is part of the measured time.
        std::string text = queries[next++ & 1023];
        bool found = archive.File().ExactLookup(text, record, mv::TBE_File::kForward);
        benchmark::DoNotOptimize(found);
    }
    archive.File().RemoveUser();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactLookup);

}  // namespace

BENCHMARK_MAIN();
