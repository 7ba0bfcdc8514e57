// The load the relay target is about: Python's poplib fetching 50 mails of
// 10 KB from a real dovecot server, directly and through the proxy in one
// run, with the proxy translating the relayed mails over a fake engine.
// Target: relayed mails per second at least half of direct.
// The scripted server and C++ client of pop3_relay_bench cost next to
// nothing per mail, so there the relay's two extra hops weigh far more than
// with a real server and mail program; this one measures the target's own case.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench/mailproxy/pop3_bench_world.h"
#include "mailproxy/server/tests/dovecot_server.h"

namespace {

using namespace mv::mail;

constexpr int kMails = 50;

std::string TenKilobyteMail(int number) {
    std::string mail = "Message-ID: <report" + std::to_string(number) +
                       "@example.com>\r\nFrom: sender@example.com\r\nSubject: Report " + std::to_string(number) +
                       "\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
    while (mail.size() < 10 * 1024) mail += "The figures for this week are in the table below, as usual.\r\n";
    return mail;
}

struct Fetch {
    int mails = 0;
    double seconds = 0;
};

// One poplib session fetching every listed mail; no mails when it failed.
Fetch RunPoplib(unsigned port, const std::string& user) {
    const std::string command = "python3 '" + std::string(MV_POPLIB_FETCH_SCRIPT) + "' " + std::to_string(port) +
                                " " + user + " 2>/dev/null";
    Fetch fetch;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return fetch;
    if (std::fscanf(out, "%d %lf", &fetch.mails, &fetch.seconds) != 2) fetch = {};
    if (pclose(out) != 0) fetch = {};
    return fetch;
}

// The proxy in front of dovecot, whose Maildir holds the 50 mails.
struct DovecotWorld : mv::mail::bench::ProxyBase {
    DovecotWorld() : ProxyBase("mv-poplib-bench") {
        if (!testing::DovecotServer::Installed()) return;
        std::vector<std::string> mails;
        for (int i = 1; i <= kMails; ++i) mails.push_back(TenKilobyteMail(i));
        server = std::make_unique<testing::DovecotServer>();
        if (!server->Start(mails)) return;
        StartProxy(server->Port());
        ready = true;
    }
    ~DovecotWorld() { StopProxy(); }

    std::unique_ptr<testing::DovecotServer> server;
    bool ready = false;
};

DovecotWorld& TheWorld() {
    static DovecotWorld world;
    return world;
}

// The fetches take turns at going first; after the relayed one the proxy's
// translated mails are taken, so that every relayed fetch relays and no
// translation runs during the other fetch.
void BM_PoplibRelayedOverDirect(benchmark::State& state) {
    DovecotWorld& world = TheWorld();
    if (!world.ready) {
        state.SkipWithError("dovecot could not be started");
        return;
    }
    Fetch direct;
    Fetch relayed;
    bool directFirst = true;
    for (auto _ : state) {
        const auto fetchDirect = [&] {
            const Fetch fetch = RunPoplib(world.server->Port(), "alice");
            if (fetch.mails != kMails) state.SkipWithError("a mail was missing");
            direct.mails += fetch.mails;
            direct.seconds += fetch.seconds;
        };
        const auto fetchRelayed = [&] {
            const Fetch fetch = RunPoplib(world.proxyPort, "alice");
            if (fetch.mails != kMails) state.SkipWithError("a mail was missing");
            relayed.mails += fetch.mails;
            relayed.seconds += fetch.seconds;
            state.SetIterationTime(fetch.seconds);
            while (world.proxy->IsTranslating()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (RunPoplib(world.proxyPort, "alice").mails != kMails) state.SkipWithError("a translated mail was missing");
        };
        mv::mail::bench::InTurns(directFirst, fetchDirect, fetchRelayed);
    }
    if (direct.seconds > 0 && relayed.seconds > 0) {
        const double directRate = direct.mails / direct.seconds;
        const double relayedRate = relayed.mails / relayed.seconds;
        state.counters["direct_mails_per_s"] = directRate;
        state.counters["relayed_mails_per_s"] = relayedRate;
        state.counters["relayed_over_direct"] = relayedRate / directRate;
    }
    state.SetItemsProcessed(relayed.mails);
}
BENCHMARK(BM_PoplibRelayedOverDirect)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
