/*
 * Releases a dropped token only if generator and store are both set and the generator is
 * recycling.
 */
#include "engine/pipeline/producer.h"

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv {

void Producer::Drop(Token token) {
    if (tokenIdGenerator_ != nullptr && tokenTextStore_ != nullptr && tokenIdGenerator_->Recycling()) {
        ReleaseToken(token, *tokenIdGenerator_, *tokenTextStore_);
    }
}

}  // namespace mv
