// Hostile mail programs at full scale against the proxy, with the memory
// of the process measured: 200 connections at once (the proxy serves up to
// its session limit and refuses the rest), and clients sending one byte a
// second beside a well-behaved session that fetches 50 mails of 10 KB.
// Counters: rss_mb (resident memory while the hostile clients hold on,
// target: bounded, under 64 MB above the start), refused, fetched_ms.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/mailproxy/pop3_bench_world.h"

namespace {

using namespace std::chrono_literals;
using mv::mail::bench::kMails;
using mv::mail::testing::LineSocket;

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

bool FetchAll(unsigned port) { return mv::mail::bench::FetchAll(port, "polite"); }

struct World : mv::mail::bench::ProxyWorld {
    World() : ProxyWorld("mv-pop3-hostile"), startMegabytes(ResidentMegabytes()) {}
    // Lets the proxy reclaim ended sessions.
    void Collect() {
        for (int i = 0; i < 200 && proxy->LiveConnections() > 0; ++i) {
            proxy->GarbageCollection(false);
            std::this_thread::sleep_for(5ms);
        }
    }

    double startMegabytes = 0;
};

World& TheWorld() {
    static World world;
    return world;
}

// 200 connections held open at once: the first sessions are greeted (by
// the relayed server), the rest refused with "-ERR" and closed; once they
// leave, a polite session fetches its mails.
void BM_TwoHundredConnections(benchmark::State& state) {
    World& world = TheWorld();
    double peak = 0;
    int refused = 0;
    for (auto _ : state) {
        std::vector<LineSocket> clients;
        clients.reserve(200);
        for (int i = 0; i < 200; ++i) clients.push_back(LineSocket::Connect(world.proxyPort));
        refused = 0;
        for (LineSocket& client : clients)
            if (client.ReadLine().rfind("-ERR", 0) == 0) ++refused;
        peak = std::max(peak, ResidentMegabytes() - world.startMegabytes);
        clients.clear();
        world.Collect();
        if (!FetchAll(world.proxyPort)) state.SkipWithError("the polite session failed");
        world.Collect();
    }
    state.counters["refused"] = refused;
    state.counters["rss_mb"] = peak;
}
BENCHMARK(BM_TwoHundredConnections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Clients sending a command one byte a second (and one a line of 1 MB
// without an end) beside a polite session: the polite one is not held up.
void BM_OneBytePerSecondBesideAPoliteSession(benchmark::State& state) {
    World& world = TheWorld();
    const int slow = static_cast<int>(state.range(0));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<LineSocket> clients;
        for (int i = 0; i < slow; ++i) {
            clients.push_back(LineSocket::Connect(world.proxyPort));
            clients.back().ReadLine();
        }
        bool dribbling = true;
        std::thread dribble([&] {
            const std::string command = "USER slow-client-with-a-long-name\r\n";
            for (std::size_t at = 0; dribbling && at < command.size(); ++at) {
                for (LineSocket& client : clients) client.Send(command.substr(at, 1));
                for (int i = 0; i < 10 && dribbling; ++i) std::this_thread::sleep_for(100ms);
            }
        });
        LineSocket flood = LineSocket::Connect(world.proxyPort);
        flood.ReadLine();
        flood.Send(std::string(1 << 20, 'x'));
        state.ResumeTiming();
        if (!FetchAll(world.proxyPort)) state.SkipWithError("the polite session failed");
        state.PauseTiming();
        peak = std::max(peak, ResidentMegabytes() - world.startMegabytes);
        dribbling = false;
        dribble.join();
        clients.clear();
        world.Collect();
        state.ResumeTiming();
    }
    state.counters["rss_mb"] = peak;
    state.SetItemsProcessed(state.iterations() * kMails);
}
BENCHMARK(BM_OneBytePerSecondBesideAPoliteSession)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
