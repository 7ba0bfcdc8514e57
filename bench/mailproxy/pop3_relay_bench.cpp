// One mail program session fetching 50 mails of 10 KB: straight from a POP3
// server, relayed through the proxy, and served translated by the proxy with
// an instant engine. Targets: relayed at least half as many mails per second
// as direct; translated sessions at least 100 mails per second.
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

World& TheWorld() {
    static World world;
    return world;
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
    int session = 0;
    for (auto _ : state) {
        const std::string user = "relayed" + std::to_string(++session);
        if (!FetchAll(world.proxyPort, user)) state.SkipWithError("a mail was missing");
        state.PauseTiming();
        // The user's translated mails are taken, so that the next session relays from the start.
        world.Settle();
        FetchAll(world.proxyPort, user);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMails);
}
BENCHMARK(BM_FetchRelayed)->Unit(benchmark::kMillisecond)->UseRealTime();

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
