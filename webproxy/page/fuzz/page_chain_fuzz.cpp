// Any bytes as a page, under a random charset header and in random read
// sizes, through the decoder, its source and the headers-and-anchors chain
// with an instant engine: no crash, no hang, EOF at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "webproxy/page/html_inserter_chain.h"
#include "webproxy/page/page_text_decoder.h"
#include "webproxy/page/url_fetcher_producer.h"

namespace {

using namespace mv;
using namespace mv::page;

// Calls abort rather than assert, so a failed check stops the fuzzer in builds with NDEBUG too.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Borrows the input bytes, which must outlive it. Read never moves at_ past size_, so size_ - at_
// cannot wrap.
class CutBody : public PageBodySource {
public:
    CutBody(const std::uint8_t* data, std::size_t size, std::uint8_t seed) : data_(data), size_(size), seed_(seed) {}
    // Reports 0 whenever the bytes left are a multiple of three: 7 left gives 7, but 6 left gives
    // 0 with data still to come. Given room in the buffer, only a Read that returns 0 marks the
    // real end.
    std::int64_t Remaining() override { return static_cast<std::int64_t>((size_ - at_) % 3 == 0 ? 0 : size_ - at_); }
    std::size_t Read(char* buffer, std::size_t maximum) override {
        // The next seed sets the piece size, from 1 to 64 bytes: seed 0 becomes 11 and allows 12
        // bytes, then 162 and allows 35.
        seed_ = static_cast<std::uint8_t>(seed_ * 37 + 11);
        const std::size_t count = std::min({maximum, size_ - at_, std::size_t{1} + seed_ % 64});
        std::copy(data_ + at_, data_ + at_ + count, buffer);
        at_ += count;
        return count;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::uint8_t seed_;
};

class InstantTranslator : public InlineTranslator {
public:
    // At most three characters come back, and an empty text gives an empty result, so translations
    // cannot swell the output.
    std::u16string Translate(const std::u16string& text) override { return text.substr(0, 3); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kTypes[] = {"", "text/html; charset=euc-jp", "text/html; charset=iso-2022-jp",
                                         "text/html; charset=utf-8", "text/html; charset=shift_jis",
                                         "text/html; charset=koi8-r", "text/html; charset=windows-1252"};
    // The first two bytes steer the run, and the size - 2 below would wrap around on a shorter
    // input.
    if (size < 2) return 0;
    // The remainder by 7 picks the header and the top bit decides whether a length is declared:
    // 0x81 is 129, which picks entry 3, utf-8, and declares the true body size.
    const std::uint8_t choice = data[0];
    CutBody body(data + 2, size - 2, data[1]);
    PageTextDecoder decoder(&body, nullptr);
    int codePage = 0;
    if (ReadContentTypeCharset(kTypes[choice % 7], codePage)) {
        decoder.SetCodePage(codePage);
        decoder.MarkCodePageKnown();
    }
    TokenIdGenerator generator;
    TokenTextStore store;
    UNICODESimpleURLFetcherProducer producer(&generator, &decoder, &store,
                                             choice & 0x80 ? size - 2 : UNICODESimpleURLFetcherProducer::kNoContentLength);
    // Loaded on the first run and kept for the life of the process, since parsing the scheme for
    // each input would slow the fuzzer down.
    static SGMLMarkupTags* const scheme = [] {
        auto* tags = new SGMLMarkupTags;
        MarkupSchemeReader reader;
        LoadMarkupScheme(reader, *tags, "builtin://HTMLMarkup", nullptr, nullptr);
        return tags;
    }();
    // Each run works on its own copy, because the text store set on it ends with this call.
    SGMLMarkupTags tags(*scheme);
    tags.SetTextStore(&store);
    InstantTranslator translator;
    HTMLHandAChain chain(&producer, &tags, &generator, &store, &translator);
    chain.TagTranslator().SetRewriteMetaCharset(true);
    chain.TagTranslator().SetOutputCharsetName(u"unicode");
    chain.StartOfBodyFilter().SetBaseURL(u"http://h.test/");
    // Every byte gives at most one character and a few inserted tokens.
    const std::size_t limit = 64 * size + 1000;
    // Counts the tokens before EndOfFile. Reaching the limit, 1640 for a 10-byte input, aborts, so
    // endless output shows up as a crash instead of a hang.
    std::size_t tokens = 0;
    while (TokenTypeOf(chain.NextToken()) != tokentype::EndOfFile) Check(++tokens < limit);
    return 0;
}
