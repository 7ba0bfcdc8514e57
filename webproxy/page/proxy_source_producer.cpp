/*
 * Turns the blocks of text fetched from the source into tokens of one UTF-16 unit each, so a
 * surrogate pair spans two tokens.
 */
#include "webproxy/page/proxy_source_producer.h"

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_ids.h"
#include "platform/com/bstr.h"

namespace mv::page {

Token ProxySourceProducer::NextToken() {
    if (position_ >= text_.size() && source_) {
        Bstr more;
        // A failed call and an empty answer both leave position_ at the end, so EOF follows; a
        // later call asks the source again.
        if (SUCCEEDED(source_->GetMoreSrcText(more.ReleaseAndGetAddressOf())) && !more.View().empty()) {
            // Handed-out text is never read again: keep only the new piece.
            text_.assign(more.View());
            position_ = 0;
        }
    }
    if (position_ >= text_.size()) return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
    tokenTextStore_->SetText(token, &text_[position_], 1);
    ++position_;
    return token;
}

}  // namespace mv::page
