// Prefix look-ups over an important-words database of 100,000 keys held in
// memory: FindFirst, then FindNext until none is left, per query.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "examples/keywords/key_word_database.h"

namespace {

using mv::keywords::KeyWordDatabase;
using mv::keywords::KeyWordHit;

void BM_PrefixLookUps(benchmark::State& state) {
    KeyWordDatabase db;
    if (!db.Open(MV_VIW_FILE) || !db.InMemory()) state.SkipWithError("no database in memory");
    // Two- and three-letter beginnings over every bucket, and a few that find nothing.
    std::vector<std::string> queries;
    for (char first = 'a'; first <= 'z'; ++first) {
        queries.push_back(std::string(1, first) + "b");
        queries.push_back(std::string(1, first) + "cd");
        queries.push_back(std::string(1, first) + "zzz");
    }
    queries.push_back("4a");
    std::size_t next = 0;
    long hits = 0;
    for (auto _ : state) {
        const std::string& query = queries[next++ % queries.size()];
        if (db.FindFirst(query)) {
            KeyWordHit hit;
            while (db.FindNext(hit) != KeyWordDatabase::Next::kNone) ++hits;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hits/query"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrefixLookUps);

}  // namespace
