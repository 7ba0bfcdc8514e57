// TenzoWebProxy serving 20 KB HTML pages (text, links, character references,
// comments and scripts) translated, one browser request at a time over
// loopback: the request's engine selector and command, the fetch
// from a local server, the engine made through the registered engine locator
// and configured from the proxy's preferences, the page chain and the
// response. The engine is a stand-in registered for the locator that answers
// at once (every text as "[J:"+text+"]", see thread_engine.h), so the figure
// is the proxy's own.
// Target: at least 20 pages/s; below it the benchmark ends with an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/registry_access.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"
#include "webproxy/engine/tests/thread_engine.h"
#include "webproxy/proxy/proxy_listener.h"
#include "webproxy/tests/test_http_server.h"

namespace {

using namespace mv;

constexpr double kTargetPagesPerSecond = 20;
constexpr GUID kInstantEngineClsid = MakeGuid("7A3C52E0-4B1D-4E8F-9C61-2D5E8B0F4A17");
constexpr char16_t kInstantEngineClsidText[] = u"{7A3C52E0-4B1D-4E8F-9C61-2D5E8B0F4A17}";
constexpr char16_t kInstantEngineProgId[] = u"InstantBench.TranslationEngine";
constexpr char16_t kEngineListKey[] = u"Software\\Merovance\\TenzoMulti\\TranslationEngines\\Instant E to J 1.0";

std::string TwentyKilobytePage() {
    std::string page = "<html><head><title>Bench page</title></head><body>\n";
    for (int k = 0; page.size() < 20 * 1024 - 200; ++k) {
        page += "<p>Caf\xc3\xa9 &amp; <i>na\xc3\xafve</i> <!-- note --> <script>var a = '<b>';</script> x&lt;y</p>\n";
        page += "<h2>Section " + std::to_string(k) + "</h2>\n<p>Some text with <a href=\"p" + std::to_string(k) +
                ".html\">a link</a> and <b>bold</b> words, as pages have. A second sentence follows it.</p>\n";
    }
    return page + "<p>End of the page.</p></body></html>\n";
}

// The scratch registry with the real locator registered and the instant
// engine listed for it, the upstream server and the proxy; for the whole run.
struct World {
    World() {
        ::setenv("MEROVANCE_REGISTRY", (folder / "registry").c_str(), 1);
        ::setenv("MEROVANCE_COM_RUNTIME", (folder / "com").c_str(), 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}) != 0) {
            problem = "the engine locator could not be registered";
            return;
        }
        com::WriteRegistryString(HKEY_CLASSES_ROOT, std::u16string(kInstantEngineProgId) + u"\\CLSID", u"",
                                 kInstantEngineClsidText);
        com::WriteRegistryString(HKEY_LOCAL_MACHINE, kEngineListKey, u"SourceLanguage", u"English");
        com::WriteRegistryString(HKEY_LOCAL_MACHINE, kEngineListKey, u"TranslationLanguage", u"Japanese");
        com::WriteRegistryString(HKEY_LOCAL_MACHINE, kEngineListKey, u"TranslationEngine", kInstantEngineProgId);
        if (FAILED(CoRegisterClassObject(kInstantEngineClsid, atl::ClassFactory<webproxy::testing::ThreadEngine>::Create().Get(),
                                         CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
            problem = "the instant engine could not be registered";
            return;
        }
        upstream = std::make_unique<webproxy::testing::TestHttpServer>(
            webproxy::testing::TestHttpServer::Fixed(
                webproxy::testing::Response("text/html; charset=utf-8", TwentyKilobytePage())));
        webproxy::testing::UseOwnPortRange();
        proxy = std::make_unique<webproxy::ProxyListener>();
        if (!proxy->IsListening()) problem = "the proxy did not start";
        request = "GET http://English_to_Japanese|TranslatePage|127.0.0.1:" + std::to_string(upstream->Port()) +
                  "/page.html HTTP/1.0\r\nHost: English_to_Japanese|TranslatePage|127.0.0.1:" +
                  std::to_string(upstream->Port()) + "\r\nUser-Agent: Bench\r\n\r\n";
    }
    ~World() {
        proxy.reset();
        upstream.reset();
        if (cookie) CoRevokeClassObject(cookie);
        CoUninitialize();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The page as the browser gets it; empty when it is not a whole translation.
    std::string Fetch() const {
        const std::string response =
            webproxy::testing::Exchange(static_cast<std::uint16_t>(proxy->Port()), request);
        const bool whole = response.starts_with("HTTP/1.0 200") && response.find("[J:Some text with ]") != std::string::npos &&
                           response.find("[J:End of the page.]") != std::string::npos;
        return whole ? response : std::string();
    }

    const std::filesystem::path folder = testing::ProcessTempDir();
    std::string problem;
    DWORD cookie = 0;
    std::unique_ptr<webproxy::testing::TestHttpServer> upstream;
    std::unique_ptr<webproxy::ProxyListener> proxy;
    std::string request;
};

void BM_TranslatedPagesThroughTheLocator(benchmark::State& state) {
    static World world;
    if (!world.problem.empty()) return state.SkipWithError(world.problem.c_str());
    // The first page pays for loading the locator and the markup schemes.
    if (world.Fetch().empty()) return state.SkipWithError("the first page did not come back translated");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (world.Fetch().empty()) return state.SkipWithError("a page did not come back translated");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double pagesPerSecond = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["pages_per_s"] = pagesPerSecond;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TwentyKilobytePage().size()));
    if (pagesPerSecond < kTargetPagesPerSecond)
        state.SkipWithError(("below the target of 20 pages/s: " + std::to_string(pagesPerSecond)).c_str());
}
BENCHMARK(BM_TranslatedPagesThroughTheLocator)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
