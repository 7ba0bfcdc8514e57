/*
 * Builds the page pipeline on the stack and runs it to the end on the calling thread. Bytes go
 * from the body source through the decoder and the producer into the chain, and the consumer at
 * the far end writes the result to the socket writer. The stages are made in that order because
 * each is handed the one before it. The charset and start-of-body settings come before the pump
 * loop, so that the first token already meets them.
 */
#pragma once
// A fetched page decoded (in the response's charset when it names one)
// through a chain of the proxy's markup tokens and written in the output
// code page with its META saying so. `extra`: what the chain takes after
// the store.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/location_prefixes.h"
#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "webproxy/http/buffered_write_socket.h"
#include "webproxy/page/charset_names.h"
#include "webproxy/page/page_text_decoder.h"
#include "webproxy/page/socket_terminal_consumer.h"
#include "webproxy/page/url_fetcher_producer.h"
#include "webproxy/proxy/translated_page.h"

namespace mv::webproxy {

template <class Chain, class... Extra>
void SendThroughChain(page::PageBodySource& body, const std::string& contentType, const std::string& contentLength,
                      std::unique_ptr<AbstractBufferedWriteSocketWrapper> writer, int outputCodePage,
                      const StartOfBodyTexts& texts, Extra*... extra) {
    // A missing length stays distinct from a length of 0: "1234" gives 1234, while text without a
    // leading number gives 0.
    const std::uint64_t length = contentLength.empty() ? page::UNICODESimpleURLFetcherProducer::kNoContentLength
                                                       : std::strtoull(contentLength.c_str(), nullptr, 10);
    TokenIdGenerator generator;
    TokenTextStore store;
    page::PageTextDecoder decoder(&body, nullptr);
    int codePage = decoder.CodePage();
    if (page::ReadContentTypeCharset(contentType, codePage)) {
        decoder.SetCodePage(codePage);
        decoder.MarkCodePageKnown();
    }
    page::UNICODESimpleURLFetcherProducer producer(&generator, &decoder, &store, length);
    SGMLMarkupTags tags;
    MarkupSchemeReader schemeReader;
    LoadMarkupScheme(schemeReader, tags, std::string(kBuiltinURLPrefix) + "HTMLMarkup", &store, nullptr);
    // The chain gets the addresses of objects declared above it, so they are destroyed after it;
    // keep this order of declarations.
    Chain chain(&producer, &tags, &generator, &store, extra...);
    std::u16string charsetName;
    page::CharsetNameForCodePageW(outputCodePage, charsetName);
    chain.TagTranslator().SetRewriteMetaCharset(true);
    chain.TagTranslator().SetOutputCharsetName(charsetName);
    ConfigureStartOfBodyFilter(chain.StartOfBodyFilter(), texts);
    page::SocketTerminalConsumer consumer(std::move(writer), &chain, &store);
    consumer.SetCodePage(outputCodePage);
    while (consumer.Pump()) {
    }
}

}  // namespace mv::webproxy
