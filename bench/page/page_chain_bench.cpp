// A 1 MB page through the headers-and-anchors chain as the proxy runs it:
// decoder, one-character token source, tokenizer, filters, an engine that
// answers at once, and the consumer writing UTF-8 to a writer that drops
// the bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "webproxy/page/html_inserter_chain.h"
#include "webproxy/page/page_text_decoder.h"
#include "webproxy/page/socket_terminal_consumer.h"
#include "webproxy/page/url_fetcher_producer.h"

namespace {

using namespace mv;
using namespace mv::page;

// Times a generated page pulled through the page stages, once through the whole chain to a writer
// and once only as far as the token source or the tokenizer. The last stage asks the one before it
// for a token, and the request works its way back to the decoder, which takes its bytes from the
// page body. The stages are built anew in each iteration because a body is used up by one pass,
// while the markup scheme is loaded once and copied. One iteration's stages share a token id
// generator and a text store, declared first so that they outlive the stages pointing to them.
class StringBody : public PageBodySource {
public:
    explicit StringBody(const std::string& bytes) : bytes_(bytes) {}
    std::int64_t Remaining() override { return static_cast<std::int64_t>(bytes_.size() - at_); }
    std::size_t Read(char* buffer, std::size_t maximum) override {
        // copy() takes at most what is left after at_ and returns 0 once at_ has reached the size,
        // so the end of the body shows as a read of 0 bytes. Since at_ grows only by what was
        // copied, it cannot pass the size, where copy() would throw.
        const std::size_t count = bytes_.copy(buffer, maximum, at_);
        at_ += count;
        return count;
    }

private:
    // Held by reference, so the page string must outlive the body.
    const std::string& bytes_;
    std::size_t at_ = 0;
};

class CountingWriter : public webproxy::AbstractBufferedWriteSocketWrapper {
public:
    explicit CountingWriter(std::size_t& sent) : sent_(sent) { SetFlushThreshold(128); }
    // The flush has to happen in this destructor: once it has ended, the virtual SendBytes no
    // longer reaches this class, and bytes sent later would be missing from sent_.
    ~CountingWriter() override { FlushQuietly(); }

private:
    void SendBytes(const char*, std::size_t count) override { sent_ += count; }
    std::size_t& sent_;
};

class InstantTranslator : public InlineTranslator {
public:
    std::u16string Translate(const std::u16string& text) override { return text; }
};

std::string MakePage() {
    std::string page = "<html><head><title>Bench</title></head><body>\n";
    // The size is checked before a section is added, so the page passes 1 MB by less than one
    // section.
    for (int k = 0; page.size() < 1024 * 1024; ++k) {
        page += "<h2>Section " + std::to_string(k) + "</h2>\n<p>Some text with <a href=\"p" + std::to_string(k) +
                ".html\">a link</a> and <b>bold</b> words, as pages have.</p>\n";
    }
    return page + "</body></html>\n";
}

void BM_HeadersAndAnchorsChain(benchmark::State& state) {
    const std::string page = MakePage();
    SGMLMarkupTags scheme;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, scheme, "builtin://HTMLMarkup", nullptr, nullptr);
    std::size_t sent = 0;
    for (auto _ : state) {
        // Zeroed in each iteration, so out_bytes reports the output of one page and not a sum over
        // the run.
        sent = 0;
        TokenIdGenerator generator;
        TokenTextStore store;
        StringBody body(page);
        PageTextDecoder decoder(&body, nullptr);
        UNICODESimpleURLFetcherProducer producer(&generator, &decoder, &store,
                                                 UNICODESimpleURLFetcherProducer::kNoContentLength);
        // A copy per iteration, because SetTextStore ties the tags to a store that is destroyed
        // when the iteration ends.
        SGMLMarkupTags tags(scheme);
        tags.SetTextStore(&store);
        InstantTranslator translator;
        HTMLHandAChain chain(&producer, &tags, &generator, &store, &translator);
        chain.TagTranslator().SetRewriteMetaCharset(true);
        chain.TagTranslator().SetOutputCharsetName(u"unicode");
        // The writer is handed over to the consumer, so its count goes to a variable outside the
        // loop that can still be read afterwards.
        SocketTerminalConsumer consumer(std::make_unique<CountingWriter>(sent), &chain, &store);
        consumer.SetCodePage(65001);
        while (consumer.Pump()) {
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["out_bytes"] = static_cast<double>(sent);
}

BENCHMARK(BM_HeadersAndAnchorsChain)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The same page through the token source alone, and through the tokenizer.
void BM_SourceAndTokenizer(benchmark::State& state) {
    const std::string page = MakePage();
    SGMLMarkupTags scheme;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, scheme, "builtin://HTMLMarkup", nullptr, nullptr);
    for (auto _ : state) {
        TokenIdGenerator generator;
        TokenTextStore store;
        StringBody body(page);
        PageTextDecoder decoder(&body, nullptr);
        UNICODESimpleURLFetcherProducer producer(&generator, &decoder, &store,
                                                 UNICODESimpleURLFetcherProducer::kNoContentLength);
        SGMLMarkupTags tags(scheme);
        tags.SetTextStore(&store);
        SGMLTokenizer tokenizer(&producer, &tags, &generator, &store);
        // Arg 0 pulls straight from the token source and Arg 1 through the tokenizer. Both are
        // built either way, so the two results differ by the tokenizer's work on the tokens. The
        // cast gives both branches the common type Producer.
        Producer& last = state.range(0) == 0 ? static_cast<Producer&>(producer) : tokenizer;
        while (TokenTypeOf(last.NextToken()) != tokentype::EndOfFile) {
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK(BM_SourceAndTokenizer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
