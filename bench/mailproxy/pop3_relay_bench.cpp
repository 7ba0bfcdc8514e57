// One mail program session fetching 50 mails of 10 KB: straight from a POP3
// server, relayed through the proxy, and served translated by the proxy with
// an instant engine. Targets: relayed at least half as many mails per second
// as direct; translated sessions at least 100 mails per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "mailproxy/server/pop3_server_thread.h"
#include "mailproxy/server/tests/pop3_peers.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "mailproxy/translate/testing/fake_engine.h"
#include "platform/com/apartment.h"
#include "platform/win32/registry.h"

namespace {

using mv::mail::testing::LineSocket;
using mv::mail::testing::ScriptedServer;

constexpr int kMails = 50;

// 10 KB of English text in lines of 60 bytes.
std::string TenKilobyteMail(int number) {
    std::string mail = "From: sender@example.com\r\nSubject: Report " + std::to_string(number) +
                       "\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
    while (mail.size() < 10 * 1024) mail += "The figures for this week are in the table below, as usual.\r\n";
    return mail;
}

void Pop3Script(LineSocket& client) {
    static const std::string mail = TenKilobyteMail(1);
    client.SendLine("+OK ready");
    for (;;) {
        const std::string line = client.ReadLine();
        if (line.rfind("<", 0) == 0) return;
        if (line == "QUIT") {
            client.SendLine("+OK");
            return;
        }
        if (line.rfind("RETR", 0) == 0) {
            client.Send("+OK\r\n" + mail + ".\r\n");
        } else if (line.rfind("PASS", 0) == 0) {
            client.SendLine("+OK logged in");
        } else {
            client.SendLine("+OK");
        }
    }
}

// A session fetching every mail; false when one was missing.
bool FetchAll(unsigned port, const char* user) {
    LineSocket client = LineSocket::Connect(port);
    client.ReadLine();
    client.SendLine(std::string("USER ") + user);
    client.ReadLine();
    client.SendLine("PASS secret");
    client.ReadLine();
    bool all = true;
    for (int i = 1; i <= kMails; ++i) {
        client.SendLine("RETR " + std::to_string(i));
        if (client.ReadUntilDot().back() != ".") all = false;
    }
    client.SendLine("QUIT");
    client.ReadLine();
    return all;
}

struct World {
    World() {
        static char folder[] = "/tmp/mv-pop3-bench-XXXXXX";
        if (!mkdtemp(folder)) abort();
        mv::registry::UseFolder(folder);
        registry = folder;
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        engine = std::make_unique<mv::mail::testing::FakeEngineInstallation>();
        server = std::make_unique<ScriptedServer>(Pop3Script);
        proxyPort = mv::mail::testing::FreePort();
        mv::mail::ProxyServerPrefs prefs;
        prefs.WriteInt(mv::mail::kProxyPortValue, static_cast<LONG>(proxyPort));
        prefs.WriteString(mv::mail::kMailServerAddressValue, "127.0.0.1");
        prefs.WriteInt(mv::mail::kMailServerPortValue, static_cast<LONG>(server->Port()));
        proxy = std::make_unique<mv::mail::Pop3ServerThread>();
        while (!proxy->Listening()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~World() {
        proxy->Stop();
        proxy.reset();
        server.reset();
        engine.reset();
        CoUninitialize();
        std::error_code error;
        std::filesystem::remove_all(registry, error);
    }
    // Waits until the relayed mails are translated.
    void Settle() {
        while (proxy->IsTranslating()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    std::string registry;
    std::unique_ptr<mv::mail::testing::FakeEngineInstallation> engine;
    std::unique_ptr<ScriptedServer> server;
    unsigned proxyPort = 0;
    std::unique_ptr<mv::mail::Pop3ServerThread> proxy;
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
        if (!FetchAll(world.proxyPort, user.c_str())) state.SkipWithError("a mail was missing");
        state.PauseTiming();
        // The user's translated mails are taken, so that the next session relays from the start.
        world.Settle();
        FetchAll(world.proxyPort, user.c_str());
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
