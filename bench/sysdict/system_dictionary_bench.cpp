// The system dictionary as a translation run meets it: opened, then asked
// for a first word (target: open and first look-up under 20 ms, also in a
// fresh process), then for running text through the rewriting stack. Also
// reports the file's size (target: under 100 MB).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/open_compiled_dictionary.h"

namespace {

void BM_OpenAndFirstLookup(benchmark::State& state) {
    for (auto _ : state) {
        mv::Dictionary_EX dictionary = mv::OpenCompiledDictionaryFile(MV_SYSDICT_FILE);
        auto entries = dictionary.Lookup("translation");
        benchmark::DoNotOptimize(entries.AtEnd());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(MV_SYSDICT_FILE)) / 1e6;
}
BENCHMARK(BM_OpenAndFirstLookup)->Unit(benchmark::kMillisecond);

void BM_OpenStackAndFirstInflectedLookup(benchmark::State& state) {
    for (auto _ : state) {
        const mv::Dictionary_EX stack =
            mv::Dictionary_EX::MakeRewritingComposite({mv::OpenCompiledDictionaryFile(MV_SYSDICT_FILE)});
        auto entries = stack.Lookup("cities");
        benchmark::DoNotOptimize(entries.AtEnd());
    }
}
BENCHMARK(BM_OpenStackAndFirstInflectedLookup)->Unit(benchmark::kMillisecond);

void BM_RunningTextThroughTheStack(benchmark::State& state) {
    const std::vector<std::string> words = {"The",  "children", "went",   "to",     "the",     "library",
                                            "and",  "borrowed", "three",  "books",  "about",   "cities",
                                            "they", "had",      "never",  "visited", "before", "yesterday"};
    const mv::Dictionary_EX stack =
        mv::Dictionary_EX::MakeRewritingComposite({mv::OpenCompiledDictionaryFile(MV_SYSDICT_FILE)});
    for (auto _ : state) {
        for (const std::string& word : words) {
            for (auto entries = stack.Lookup(word); !entries.AtEnd(); entries.Next()) {
                benchmark::DoNotOptimize(entries.Current().KeyText().size());
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_RunningTextThroughTheStack);

// Drops the file's pages from the page cache (only pages no process maps),
// so the next open reads the file from the disk.
void EvictFromPageCache(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Starts sysdict_first_lookup and waits for it: the whole life of a fresh
// process that opens the dictionary and looks up one word (loading and
// start-up of the program included). Argument 1: the file's pages are
// dropped from the page cache before each start. The counter in_process_ms
// is what the program measured from before the open to after the look-up.
void BM_FreshProcessOpenAndFirstLookup(benchmark::State& state) {
    const bool evict = state.range(0) != 0;
    std::string program = MV_FIRST_LOOKUP_PROGRAM, file = MV_SYSDICT_FILE, word = "translation";
    char* const argv[] = {program.data(), file.data(), word.data(), nullptr};
    double inProcessMs = 0;
    for (auto _ : state) {
        if (evict) EvictFromPageCache(MV_SYSDICT_FILE);
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, MV_FIRST_LOOKUP_PROGRAM, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char text[64] = {};
        ssize_t got = 0, n = 0;
        while (spawned == 0 && got < static_cast<ssize_t>(sizeof text) - 1 &&
               (n = ::read(out[0], text + got, sizeof text - 1 - got)) > 0)
            got += n;
        ::close(out[0]);
        int status = 0;
        if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("sysdict_first_lookup failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        inProcessMs += std::atof(text) / 1000.0;
    }
    state.counters["in_process_ms"] = benchmark::Counter(inProcessMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FreshProcessOpenAndFirstLookup)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
