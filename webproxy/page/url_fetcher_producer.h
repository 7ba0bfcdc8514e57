#pragma once
// The source of a page chain: one Word token per piece of the page's
// decoded text, then EOF for ever.

#include <cstdint>
#include <string>

#include "engine/pipeline/producer.h"

namespace mv::page {

class PageTextDecoder;

class UNICODESimpleURLFetcherProducer : public Producer {
public:
    // A length of all bits set stands for a response without Content-Length.
    static constexpr std::uint64_t kNoContentLength = 0xFFFFFFFFu;

    UNICODESimpleURLFetcherProducer(TokenIdGenerator* generator, PageTextDecoder* decoder, TokenTextStore* store,
                                    std::uint64_t contentLength);

    Token NextToken() override;

private:
    PageTextDecoder* decoder_;
    TokenTextStore* store_;
    std::u16string text_;
    std::size_t position_ = 0;
    bool atEnd_ = false;
    std::uint64_t contentLength_;
};

}  // namespace mv::page
