#pragma once
// A text handed out one character per token, with a generator and store of
// its own, as the engine's scanning facets give their sources.

#include <string>

#include "engine/pipeline/producer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv::testing {

class TextSource final : public Producer {
public:
    explicit TextSource(std::u16string text) : text_(std::move(text)) {
        SetTokenIdGenerator(&generator_);
        SetTokenTextStore(&store_);
    }
    Token NextToken() override {
        if (next_ >= text_.size()) return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
        const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
        tokenTextStore_->SetText(token, text_.substr(next_++, 1));
        return token;
    }
    // Whether a chain that borrowed the source gave its own back.
    bool OwnStoreBack() const { return GetTokenTextStore() == &store_ && GetTokenIdGenerator() == &generator_; }

private:
    TokenIdGenerator generator_;
    TokenTextStore store_;
    std::u16string text_;
    std::size_t next_ = 0;
};

}  // namespace mv::testing
