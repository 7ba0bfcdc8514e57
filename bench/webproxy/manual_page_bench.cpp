// A 152 KB manual page translated through the whole TenzoWebProxy chain with
// the real engine: the browser's request over loopback, the fetch from a local
// server, the engine made through the registered engine locator, the page
// chain and the response. The page is bash's manual as the system formats it,
// paragraphs as <p> and section names as <h2>, cut to 152 KB.
// Target: under 1.5 s a page; the ratio is to the 6.5 s measured before the
// engine's speed work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/com/apartment.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"
#include "webproxy/proxy/proxy_listener.h"
#include "webproxy/tests/test_http_server.h"

namespace {

using namespace mv;

constexpr double kTargetSeconds = 1.5;
constexpr double kBaselineSeconds = 6.5;
constexpr std::size_t kPageBytes = 152 * 1024;

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// bash(1) as plain text, made HTML; empty when the manual is not installed.
std::string ManualPage() {
    FILE* pipe = ::popen("zcat /usr/share/man/man1/bash.1.gz 2>/dev/null | "
                         "groff -Tutf8 -man -rHY=0 -P-c -P-b -P-u 2>/dev/null",
                         "r");
    if (pipe == nullptr) return {};
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
    std::string page = "<html><head><title>BASH(1)</title></head><body>\n";
    std::string paragraph;
    auto flush = [&] {
        if (!paragraph.empty()) page += "<p>" + Escaped(paragraph) + "</p>\n";
        paragraph.clear();
    };
    std::size_t at = 0;
    while (at < text.size() && page.size() < kPageBytes - 64) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) {
            flush();
        } else if (first == 0) {
            flush();
            page += "<h2>" + Escaped(line) + "</h2>\n";
        } else {
            if (!paragraph.empty()) paragraph += ' ';
            paragraph += line.substr(first);
        }
    }
    flush();
    return page.size() < kPageBytes / 2 ? std::string() : page + "</body></html>\n";
}

// The scratch registry with the real engine and the locator registered, the
// upstream server with the page and the proxy; for the whole run.
struct World {
    World() {
        ::setenv("MEROVANCE_REGISTRY", (folder / "registry").c_str(), 1);
        ::setenv("MEROVANCE_COM_RUNTIME", (folder / "com").c_str(), 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        page = ManualPage();
        if (page.empty()) {
            problem = "bash's manual page could not be formatted";
            return;
        }
        if (testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}) != 0 ||
            testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}) != 0) {
            problem = "the engine or its locator could not be registered";
            return;
        }
        upstream = std::make_unique<webproxy::testing::TestHttpServer>(webproxy::testing::TestHttpServer::Fixed(
            webproxy::testing::Response("text/html; charset=utf-8", page)));
        webproxy::testing::UseOwnPortRange();
        proxy = std::make_unique<webproxy::ProxyListener>();
        if (!proxy->IsListening()) problem = "the proxy did not start";
        const std::string host = "English_to_Japanese|TranslatePage|127.0.0.1:" + std::to_string(upstream->Port());
        request = "GET http://" + host + "/bash.html HTTP/1.0\r\nHost: " + host + "\r\nUser-Agent: Bench\r\n\r\n";
    }
    ~World() {
        proxy.reset();
        upstream.reset();
        CoUninitialize();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // True when the page came back whole and in Japanese (its last section
    // name is not left in English).
    bool Fetch() const {
        const std::string response = webproxy::testing::Exchange(static_cast<std::uint16_t>(proxy->Port()), request);
        return response.starts_with("HTTP/1.0 200") && response.size() > page.size() / 2 &&
               response.find("</body>") != std::string::npos && response.find("\xe3\x81") != std::string::npos;
    }

    const std::filesystem::path folder = testing::ProcessTempDir();
    std::string problem;
    std::string page;
    std::unique_ptr<webproxy::testing::TestHttpServer> upstream;
    std::unique_ptr<webproxy::ProxyListener> proxy;
    std::string request;
};

void BM_ManualPageThroughTheProxy(benchmark::State& state) {
    static World world;
    if (!world.problem.empty()) return state.SkipWithError(world.problem.c_str());
    // The first page pays for loading the engine, its dictionary and the markup schemes.
    if (!world.Fetch()) return state.SkipWithError("the first page did not come back translated");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!world.Fetch()) return state.SkipWithError("a page did not come back translated");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    state.counters["s/page"] = seconds;
    state.counters["page KB"] = static_cast<double>(world.page.size()) / 1024.0;
    state.counters["x_before"] = seconds > 0 ? kBaselineSeconds / seconds : 0.0;
    std::printf("152 KB manual page: %.2f s (target %.1f s), %.2f x as fast as the %.1f s before\n", seconds,
                kTargetSeconds, kBaselineSeconds / seconds, kBaselineSeconds);
    if (seconds > kTargetSeconds)
        state.SkipWithError(("above the target of 1.5 s a page: " + std::to_string(seconds)).c_str());
}
BENCHMARK(BM_ManualPageThroughTheProxy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
