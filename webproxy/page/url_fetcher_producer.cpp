#include "webproxy/page/url_fetcher_producer.h"

#include <algorithm>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "webproxy/page/page_text_decoder.h"

namespace mv::page {

UNICODESimpleURLFetcherProducer::UNICODESimpleURLFetcherProducer(TokenIdGenerator* generator,
                                                                 PageTextDecoder* decoder, TokenTextStore* store,
                                                                 std::uint64_t contentLength)
    : decoder_(decoder), store_(store), contentLength_(contentLength) {
    SetTokenIdGenerator(generator);
}

Token UNICODESimpleURLFetcherProducer::NextToken() {
    // Bytes the mapper still holds are read out even when the body's
    // length has been reached, so that the page's end is not lost.
    while (!atEnd_ && position_ >= text_.size()) {
        if (contentLength_ == kNoContentLength || decoder_->BytesRead() < contentLength_ ||
            decoder_->HasHeldBytes()) {
            text_ = decoder_->ReadText();
            position_ = 0;
            if (text_.empty()) atEnd_ = true;
        } else {
            atEnd_ = true;
        }
    }
    if (atEnd_) return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    // What the decoder gave goes on as one Word: the tokenizer cuts it into
    // lexemes anyway, and a token per character made every page slow. A NUL
    // keeps a token of its own, as a token's text ends at its first NUL.
    const std::u16string_view rest = std::u16string_view(text_).substr(position_);
    const std::size_t nul = rest.find(u'\0');
    const std::size_t length = nul == 0 ? 1 : std::min(nul, rest.size());
    const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
    store_->SetText(token, rest.substr(0, length));
    position_ += length;
    return token;
}

}  // namespace mv::page
