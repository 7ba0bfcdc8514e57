// A 200 KB plain-text mail (the licence texts every Debian system carries)
// relayed through the POP3 proxy and translated by the real add-in line's
// engine: the time from the mail program's RETR until the translated copy is
// ready for its next session. Target: under 3 s a mail; the ratio is to the
// 12 s measured before the engine's speed work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/mailproxy/pop3_bench_world.h"
#include "mailproxy/server/pop3_server_thread.h"
#include "mailproxy/server/tests/pop3_peers.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "platform/com/apartment.h"
#include "platform/win32/registry.h"
#include "testsupport/built_programs.h"

namespace {

using namespace mv;
using mail::testing::LineSocket;

constexpr double kTargetSeconds = 3.0;
constexpr double kBaselineSeconds = 12.0;
constexpr std::size_t kBodyBytes = 200 * 1024;

// The licence texts one after the other, lines ending in CRLF and dot-stuffed.
std::string LongMail() {
    std::string body;
    for (const char* name : {"GPL-3", "Apache-2.0", "MPL-2.0", "LGPL-3", "GFDL-1.3", "GPL-2", "Artistic", "BSD"}) {
        std::ifstream file(std::string("/usr/share/common-licenses/") + name);
        for (std::string line; body.size() < kBodyBytes && std::getline(file, line);) {
            if (line.starts_with(".")) body += '.';
            body += line + "\r\n";
        }
    }
    if (body.size() < kBodyBytes / 2) return {};
    return "From: sender@example.com\r\nSubject: Licences\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" +
           body;
}

void Pop3Script(LineSocket& client) {
    static const std::string mail = LongMail();
    mail::bench::ServeMail(client, mail);
}

// One session fetching the one mail as `user`: its lines, none when it did not come.
std::vector<std::string> FetchMail(unsigned port, const std::string& user) {
    LineSocket client = LineSocket::Connect(port);
    if (client.ReadLine().rfind("+OK", 0) != 0) return {};
    client.SendLine("USER " + user);
    client.ReadLine();
    client.SendLine("PASS secret");
    client.ReadLine();
    client.SendLine("RETR 1");
    const std::vector<std::string> lines = client.ReadUntilDot();
    client.SendLine("QUIT");
    client.ReadLine();
    return lines.size() > 100 && lines.back() == "." ? lines : std::vector<std::string>();
}

// A registry of its own with the real engine and its preferences component
// registered, the scripted server and the proxy in front of it.
struct World {
    World() {
        char name[] = "/tmp/mv-pop3-long-mail-XXXXXX";
        if (!mkdtemp(name)) {
            problem = "no temporary folder";
            return;
        }
        folder = name;
        ::setenv("MEROVANCE_REGISTRY", name, 1);
        registry::UseFolder(name);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (LongMail().empty()) {
            problem = "the licence texts are missing";
            return;
        }
        if (testing::RunBuiltProgram("PiloEngine", {"/RegServer"}) != 0 ||
            testing::RunBuiltProgram("PiloEJTransPref", {"/RegServer"}) != 0) {
            problem = "the engine could not be registered";
            return;
        }
        server = std::make_unique<mail::testing::ScriptedServer>(Pop3Script);
        port = mail::testing::FreePort();
        // Mails up to 256 KB are translated (32 KB unless set).
        mail::MailerRulePrefs rules;
        rules.WriteInt(mail::kMailLimitSizeValue, 256);
        mail::ProxyServerPrefs prefs;
        prefs.WriteInt(mail::kProxyPortValue, static_cast<LONG>(port));
        prefs.WriteString(mail::kMailServerAddressValue, "127.0.0.1");
        prefs.WriteInt(mail::kMailServerPortValue, static_cast<LONG>(server->Port()));
        proxy = std::make_unique<mail::Pop3ServerThread>();
        while (!proxy->Listening()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~World() {
        if (proxy) proxy->Stop();
        proxy.reset();
        server.reset();
        CoUninitialize();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    // Seconds from the relayed fetch until the translation is done; negative
    // when the mail did not come or its next fetch is not a translation.
    double RelayAndTranslate(const std::string& user) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::string> relayed = FetchMail(port, user);
        if (relayed.empty()) return -1.0;
        while (proxy->IsTranslating()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The translated copy goes to the next session, so the user starts empty again.
        const std::vector<std::string> translated = FetchMail(port, user);
        return !translated.empty() && translated != relayed ? seconds : -1.0;
    }

    std::string folder;
    std::string problem;
    unsigned port = 0;
    std::unique_ptr<mail::testing::ScriptedServer> server;
    std::unique_ptr<mail::Pop3ServerThread> proxy;
};

void BM_LongMailTranslated(benchmark::State& state) {
    static World world;
    if (!world.problem.empty()) return state.SkipWithError(world.problem.c_str());
    static int users = 0;
    // The first mail pays for loading the engine and its dictionary.
    if (world.RelayAndTranslate("warm" + std::to_string(++users)) < 0)
        return state.SkipWithError("the first mail did not come back translated");
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = world.RelayAndTranslate("reader" + std::to_string(++users));
        if (seconds < 0) return state.SkipWithError("a mail did not come back translated");
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double seconds = total / static_cast<double>(state.iterations());
    state.counters["s/mail"] = seconds;
    state.counters["x_before"] = seconds > 0 ? kBaselineSeconds / seconds : 0.0;
    std::printf("200 KB mail: %.2f s (target %.0f s), %.2f x as fast as the %.0f s before\n", seconds, kTargetSeconds,
                kBaselineSeconds / seconds, kBaselineSeconds);
    if (seconds > kTargetSeconds)
        state.SkipWithError(("above the target of 3 s a mail: " + std::to_string(seconds)).c_str());
}
BENCHMARK(BM_LongMailTranslated)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
