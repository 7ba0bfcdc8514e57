#include "engine/pipeline/token_id_generator.h"

namespace mv {

TokenSerialsExhausted::TokenSerialsExhausted()
    : std::runtime_error("the text needs more tokens than one translation can number") {}

Token TokenIdGenerator::NewToken(std::uint32_t type) {
    std::lock_guard lock(lock_);
    if (counter_ >= kLastSerial) {
        throw TokenSerialsExhausted();
    }
    ++counter_;
    return (type & 0xFFu) | (counter_ << 8);
}

}  // namespace mv
