// A 1 MB page through the translated and the interlinear display as the
// proxy runs it: source, an engine on its own thread that answers at once
// (each text as "[J:"+text+"]"), the display's sink and worker, and a socket
// whose other end drops the bytes. Reports MB/s of page read, and the
// resident memory before the first page, after it and after the last (100
// pages);
// and how soon the first translated bytes of a page reach the browser.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string_view>
#include <string>
#include <thread>

#include "platform/com/apartment.h"
#include "platform/com/com_object.h"
#include "webproxy/engine/page_run.h"
#include "webproxy/engine/tests/page_test_support.h"
#include "webproxy/engine/tests/thread_engine.h"

namespace {

using namespace mv;
using namespace mv::webproxy;

std::string MakePage(std::size_t size = 1024 * 1024) {
    std::string page = "<html><head><title>Bench</title></head><body>\n";
    for (int k = 0; page.size() < size; ++k) {
        page += "<h2>Section " + std::to_string(k) + "</h2>\n<p>Some text with <a href=\"p" + std::to_string(k) +
                ".html\">a link</a> and <b>bold</b> words, as pages have. A second sentence follows it.</p>\n";
    }
    return page + "</body></html>\n";
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The process's peak resident memory so far (VmHWM).
double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// A socket whose peer reads and drops everything until it is closed.
class NullSocket {
public:
    NullSocket() {
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_);
        drain_ = std::thread([this] {
            char buffer[65536];
            while (::recv(fds_[1], buffer, sizeof buffer, 0) > 0) {
            }
        });
    }
    ~NullSocket() {
        ::shutdown(fds_[0], SHUT_RDWR);
        drain_.join();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int Socket() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
    std::thread drain_;
};

void BM_PageRun(benchmark::State& state) {
    const bool interlinear = state.range(0) == 1;
    const std::string page = MakePage();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const double before = ResidentMegabytes();
    double afterFirst = 0;
    for (auto _ : state) {
        NullSocket socket;
        webproxy::testing::StringBody body(page);
        ComPtr<webproxy::testing::ThreadEngine> engine = MakeComObject<webproxy::testing::ThreadEngine>();
        PageRunOptions options;
        options.interlinear = interlinear;
        TranslatePageToSocket(static_cast<ITranslationEngine3*>(engine.Get()), body, "text/html; charset=utf-8",
                              socket.Socket(), nullptr, options);
        if (afterFirst == 0) afterFirst = ResidentMegabytes();
    }
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_first_MB"] = afterFirst;
    state.counters["rss_after_MB"] = ResidentMegabytes();
    CoUninitialize();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.SetLabel(interlinear ? "interlinear" : "translated");
}

BENCHMARK(BM_PageRun)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 50 MB page through the translated display: how far resident memory
// rises above what the page's own bytes take (target: the run adds less than
// 300 MB at its peak, whatever the page's size), and what stays after it.
void BM_LargePageMemory(benchmark::State& state) {
    const std::string page = MakePage(50u * 1024 * 1024);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const double before = ResidentMegabytes();
    for (auto _ : state) {
        NullSocket socket;
        webproxy::testing::StringBody body(page);
        ComPtr<webproxy::testing::ThreadEngine> engine = MakeComObject<webproxy::testing::ThreadEngine>();
        PageRunOptions options;
        TranslatePageToSocket(static_cast<ITranslationEngine3*>(engine.Get()), body, "text/html; charset=utf-8",
                              socket.Socket(), nullptr, options);
    }
    state.counters["rss_before_MB"] = before;
    state.counters["peak_added_MB"] = PeakResidentMegabytes() - before;
    state.counters["rss_after_MB"] = ResidentMegabytes();
    CoUninitialize();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK(BM_LargePageMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 200-sentence page from an engine taking 5 ms a sentence: when the first
// translated bytes reach the browser, and when the engine has finished.
void BM_FirstTranslatedBytes(benchmark::State& state) {
    std::string page = "<html><body>";
    for (int k = 0; k < 200; ++k) page += "<p>Sentence number " + std::to_string(k) + " of the page.";
    page += "</body></html>";
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    double firstBytes = 0;
    double engineDone = 0;
    for (auto _ : state) {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point first{};
        std::thread browser([&] {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fds[1], buffer, sizeof buffer, 0)) > 0;) {
                if (first == std::chrono::steady_clock::time_point{} &&
                    std::string_view(buffer, static_cast<std::size_t>(n)).find("[J:") != std::string_view::npos) {
                    first = std::chrono::steady_clock::now();
                }
            }
        });
        webproxy::testing::StringBody body(page);
        ComPtr<webproxy::testing::ThreadEngine> engine = MakeComObject<webproxy::testing::ThreadEngine>();
        engine->pause = std::chrono::milliseconds(5);
        PageRunOptions options;
        TranslatePageToSocket(static_cast<ITranslationEngine3*>(engine.Get()), body, "text/html", fds[0], nullptr,
                              options);
        ::shutdown(fds[0], SHUT_RDWR);
        browser.join();
        ::close(fds[0]);
        ::close(fds[1]);
        firstBytes += std::chrono::duration<double, std::milli>(first - start).count();
        engineDone += std::chrono::duration<double, std::milli>(engine->finished - start).count();
    }
    CoUninitialize();
    state.counters["first_bytes_ms"] = firstBytes / static_cast<double>(state.iterations());
    state.counters["engine_done_ms"] = engineDone / static_cast<double>(state.iterations());
}

BENCHMARK(BM_FirstTranslatedBytes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
