// A box of 100 mails of 10 KB fetched from a real dovecot on loopback, straight
// and relayed through the proxy. Target: the proxy adds at most 50 ms per
// 100 mails (the counter overhead_ms_per_100; within_target is 1 when it
// holds). The two fetches take turns at going first, so that both see the
// same load. Each relayed session leaves the box to translate (by the fake,
// instant engine); an untimed served session takes it, so that the next
// round relays again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/mailproxy/pop3_bench_world.h"
#include "mailproxy/server/tests/dovecot_server.h"

namespace {

using mv::mail::bench::FetchAll;
using mv::mail::testing::DovecotServer;

constexpr int kBoxMails = 100;
constexpr double kTargetOverheadMs = 50.0;

std::vector<std::string> BoxMails() {
    std::vector<std::string> mails;
    for (int i = 1; i <= kBoxMails; ++i) {
        std::string mail = "From: sender@example.com\r\nTo: alice@example.com\r\nSubject: Report " +
                           std::to_string(i) + "\r\nMessage-ID: <report-" + std::to_string(i) +
                           "@example.com>\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
        while (mail.size() < 10 * 1024) mail += "The figures for this week are in the table below, as usual.\r\n";
        mails.push_back(std::move(mail));
    }
    return mails;
}

struct World : mv::mail::bench::ProxyBase {
    World() : ProxyBase("mv-pop3-dovecot-bench") {
        if (!DovecotServer::Installed() || !dovecot.Start(BoxMails())) return;
        StartProxy(dovecot.Port());
        ready = true;
    }
    // Waits for the translations of a relayed session and takes them.
    bool TakeTranslated() {
        while (proxy->IsTranslating()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return FetchAll(proxyPort, "alice", kBoxMails);
    }
    ~World() { StopProxy(); }  // before its server goes

    DovecotServer dovecot;
    bool ready = false;
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_DovecotBoxRelayOverhead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    World& world = TheWorld();
    if (!world.ready) {
        state.SkipWithError("dovecot is not installed or did not start");
        return;
    }
    Clock::duration direct{};
    Clock::duration relayed{};
    bool directFirst = true;
    for (auto _ : state) {
        const auto fetch = [&](unsigned port, Clock::duration& total) {
            const auto start = Clock::now();
            if (!FetchAll(port, "alice", kBoxMails)) state.SkipWithError("a mail was missing");
            const auto took = Clock::now() - start;
            total += took;
            return took;
        };
        Clock::duration took{};
        mv::mail::bench::InTurns(
            directFirst, [&] { fetch(world.dovecot.Port(), direct); },
            [&] { took = fetch(world.proxyPort, relayed); });
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        if (!world.TakeTranslated()) state.SkipWithError("a translated mail was missing");
    }
    const auto perSession = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
    };
    const double overhead = perSession(relayed) - perSession(direct);
    state.counters["direct_ms"] = perSession(direct);
    state.counters["relayed_ms"] = perSession(relayed);
    state.counters["overhead_ms_per_100"] = overhead;
    state.counters["within_target"] = overhead <= kTargetOverheadMs ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * kBoxMails);
}
BENCHMARK(BM_DovecotBoxRelayOverhead)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace
