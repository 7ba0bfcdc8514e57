// Sentences a second through the translator's whole archive step when the
// sentence is not stored (target: at least 1,000 a second over an archive
// of 20,000 records): the exact, number-aware and reverse look-ups, then
// the trimmed look-ups and the similar-sentence search in both tries.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/memory/tbe_dictionary.h"
#include "engine/translator/tbe_archive_set.h"

namespace {

constexpr int kRecords = 20000;

const char* const kWords[] = {"the",   "small", "red",  "house", "stands", "near",  "a",    "river", "in",   "town",
                              "green", "old",   "tall", "bird",  "sings",  "every", "fine", "day",   "over", "hill"};

// Everyday-looking sentences of 6 to 14 words.
std::string Sentence(std::mt19937& random) {
    std::string text = "They";
    const int words = 5 + static_cast<int>(random() % 9);
    for (int i = 0; i < words; ++i) text += std::string(" ") + kWords[random() % 20];
    return text + ".";
}

class Archive {
public:
    Archive() {
        path_ = std::filesystem::temp_directory_path() / ("mv_archive_miss_" + std::to_string(::getpid()) + ".tma");
        std::ofstream(path_).close();
        {
            mv::TBE_File file;
            file.Open(path_.string(), true);
            file.BeginUpdate();
            std::mt19937 random(1);
            for (int i = 0; i < kRecords; ++i) {
                mv::TBERecord record;
                record.key = Sentence(random);
                record.dearu = "translation " + std::to_string(i);
                file.AddRecord(record);
            }
            file.EndUpdate();
        }
        handle_ = std::make_unique<mv::ArchiveRepHandle>(mv::TBE_Archive::OpenArchive(path_.string(), 1000));
    }
    ~Archive() { std::filesystem::remove(path_); }
    const mv::ArchiveRepHandle& Handle() const { return *handle_; }
    mv::TBE_File& File() const { return *dynamic_cast<mv::TBEDictionary*>(handle_->Get())->File(); }

private:
    std::filesystem::path path_;
    std::unique_ptr<mv::ArchiveRepHandle> handle_;
};

void BM_MissPath(benchmark::State& state) {
    static Archive archive;
    mv::TBE_ArchiveSet& set = mv::TBE_ArchiveSet::Instance();
    set.ClearArchiveList();
    set.Register(archive.Handle());
    // Sentences the archive does not hold (other words, other seed).
    std::mt19937 random(2);
    std::vector<std::string> queries;
    for (int i = 0; i < 256; ++i) queries.push_back("We " + Sentence(random) + " today");
    std::size_t next = 0;
    // A translation run holds its archives' shared lock while it runs.
    archive.File().AddUser();
    for (auto _ : state) {
        const std::string& sentence = queries[next++ & 255];
        set.ClearCandidates();
        mv::TBERecord record;
        bool found = set.FindSentence(sentence, record, mv::kFormalityDearu, true);
        std::vector<mv::TBERecord> similar;
        found = set.FindSimilarSentences(sentence, similar, mv::kFormalityDearu, 85) || found;
        benchmark::DoNotOptimize(found);
    }
    archive.File().RemoveUser();
    set.ClearArchiveList();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MissPath)->Unit(benchmark::kMicrosecond);

}  // namespace
