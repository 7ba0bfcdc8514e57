// One mail program session fetching 50 mails of 10 KB: straight from a POP3
// server, relayed through the proxy, and served translated by the proxy with
// an instant engine. Targets: relayed at least half as many mails per second
// as direct; translated sessions at least 100 mails per second.
// BM_RelayedOverDirect alternates the two fetches, so that both see the same
// load on the machine, and reports their ratio (relayed mails/s over direct
// mails/s). Each fetch starts with no translation running and takes turns at
// going first, so that neither pays for the other's mails being translated
// or for following the waits in between.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench/mailproxy/pop3_bench_world.h"

namespace {

using mv::mail::bench::FetchAll;
using mv::mail::bench::kMails;

struct World : mv::mail::bench::ProxyWorld {
    World() : ProxyWorld("mv-pop3-bench") {}
    // Waits until the relayed mails are translated.
    void Settle() {
        while (proxy->IsTranslating()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

// A user no session had before, over every run of every benchmark: a user
// with translated mails left would be served instead of relayed.
std::string NewUser(const char* prefix) {
    static int sessions = 0;
    return prefix + std::to_string(++sessions);
}

World& TheWorld() {
    static World world;
    return world;
}

// The relayed user's translated mails are taken, so that the next session relays from the start.
void TakeTranslated(World& world, const std::string& user, benchmark::State& state) {
    world.Settle();
    if (!FetchAll(world.proxyPort, user)) state.SkipWithError("a translated mail was missing");
}

void BM_FetchDirect(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state)
        if (!FetchAll(world.server->Port(), "alice")) state.SkipWithError("a mail was missing");
    state.SetItemsProcessed(state.iterations() * kMails);
}
BENCHMARK(BM_FetchDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchRelayed(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) {
        const std::string user = NewUser("relayed");
        if (!FetchAll(world.proxyPort, user)) state.SkipWithError("a mail was missing");
        state.PauseTiming();
        TakeTranslated(world, user, state);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMails);
}
BENCHMARK(BM_FetchRelayed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RelayedOverDirect(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    World& world = TheWorld();
    Clock::duration direct{};
    Clock::duration relayed{};
    bool directFirst = true;
    for (auto _ : state) {
        const std::string user = NewUser("ratio");
        const auto fetchDirect = [&] {
            const auto start = Clock::now();
            if (!FetchAll(world.server->Port(), "alice")) state.SkipWithError("a mail was missing");
            direct += Clock::now() - start;
        };
        const auto fetchRelayed = [&] {
            const auto start = Clock::now();
            if (!FetchAll(world.proxyPort, user)) state.SkipWithError("a mail was missing");
            const auto took = Clock::now() - start;
            relayed += took;
            state.SetIterationTime(std::chrono::duration<double>(took).count());
            TakeTranslated(world, user, state);
        };
        mv::mail::bench::InTurns(directFirst, fetchDirect, fetchRelayed);
    }
    state.counters["relayed_over_direct"] =
        relayed.count() > 0 ? static_cast<double>(direct.count()) / static_cast<double>(relayed.count()) : 0.0;
    const auto perSession = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["direct_ms"] = perSession(direct);
    state.counters["relayed_ms"] = perSession(relayed);
    state.SetItemsProcessed(state.iterations() * kMails);
}
BENCHMARK(BM_RelayedOverDirect)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FetchTranslated(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) {
        state.PauseTiming();
        FetchAll(world.proxyPort, "reader");  // relayed: 50 mails to translate
        world.Settle();
        state.ResumeTiming();
        if (!FetchAll(world.proxyPort, "reader")) state.SkipWithError("a mail was missing");
    }
    state.SetItemsProcessed(state.iterations() * kMails);
}
BENCHMARK(BM_FetchTranslated)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
