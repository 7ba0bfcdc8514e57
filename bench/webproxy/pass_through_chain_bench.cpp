// Bytes per second through the chain an untranslated HTML page takes when
// the multilingual proxy adds its command window: the page decoder, one
// token per character, the tokenizer, the tag step rewriting the META
// charset, the start-of-body filter inserting the script, and the writer
// re-encoding to UTF-8. The writer keeps the bytes in memory, so this is the
// chain's own cost, without the socket.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/win32/codepage.h"
#include "webproxy/engine/tests/page_test_support.h"
#include "webproxy/http/http_message.h"
#include "webproxy/page/html_inserter_chain.h"
#include "webproxy/proxy/send_through_chain.h"

namespace {

using namespace mv;
using namespace mv::webproxy;

class CountingWriter final : public AbstractBufferedWriteSocketWrapper {
public:
    explicit CountingWriter(std::size_t& total) : total_(total) {}
    ~CountingWriter() override { FlushQuietly(); }

private:
    void SendBytes(const char*, std::size_t count) override { total_ += count; }
    std::size_t& total_;
};

// An ordinary page: a head with META and a style, then paragraphs with
// links, bold words, entities, a comment and a script.
std::string MakePage(std::size_t size) {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
        "<title>Bench page</title><style>p { margin: 0 }</style></head>\n<body>\n";
    for (int k = 0; page.size() < size; ++k) {
        page += "<h2 id=\"s" + std::to_string(k) + "\">Section " + std::to_string(k) +
                "</h2>\n<!-- section -->\n<p class=\"text\">Some text with <a href=\"p" + std::to_string(k) +
                ".html\">a link</a>, <b>bold</b> words &amp; caf\xC3\xA9s, as pages have. A second sentence "
                "follows it.</p>\n<script>var n = " + std::to_string(k) + ";</script>\n";
    }
    return page + "</body></html>\n";
}

void BM_PassThroughPage(benchmark::State& state) {
    // The command window reads the proxy's settings: an empty registry of its own.
    std::string folder = (std::filesystem::temp_directory_path() / "mv_pass_through_XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("MEROVANCE_REGISTRY", (folder + "/registry").c_str(), 1);
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    // 1: the load program's page of one repeated letter.
    const std::string page = state.range(1) == 1 ? std::string(size, 'p') : MakePage(size);
    HTTPMessage request;
    request.ParseHead("GET http://www.example.test/d/page.html HTTP/1.0\r\nUser-Agent: Bench\r\n\r\n");
    StartOfBodyTexts texts = StartOfBodyTextsFor(request, u"127.0.0.1:8080/");
    texts.frameMarker.clear();
    std::size_t written = 0;
    for (auto _ : state) {
        webproxy::testing::StringBody body(page);
        auto writer = std::make_unique<CountingWriter>(written);
        writer->SetFlushThreshold(page::SocketTerminalConsumer::kFlushThreshold);
        SendThroughChain<page::HTMLPassThroughChain>(body, "text/html", std::to_string(page.size()),
                                                     std::move(writer), 65001, texts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["out_bytes"] = static_cast<double>(written) / static_cast<double>(state.iterations());
    state.SetLabel(state.range(1) == 1 ? "one letter" : "html");
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_PassThroughPage)
    ->Args({10 * 1024, 0})
    ->Args({10 * 1024, 1})
    ->Args({1024 * 1024, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
