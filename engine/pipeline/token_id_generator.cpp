#include "engine/pipeline/token_id_generator.h"

namespace mv {

TokenSerialsExhausted::TokenSerialsExhausted()
    : std::runtime_error("the text needs more tokens than one translation can number") {}

Token TokenIdGenerator::NewToken(std::uint32_t type) {
    std::lock_guard lock(lock_);
    std::uint32_t serial;
    if (!free_.empty()) {
        serial = free_.front();
        free_.pop_front();
        released_[serial - first_] = false;
    } else {
        if (counter_ >= kLastSerial) {
            throw TokenSerialsExhausted();
        }
        serial = ++counter_;
    }
    return (type & 0xFFu) | (serial << 8);
}

void TokenIdGenerator::Release(Token token) {
    const std::uint32_t serial = TokenSerialOf(token);
    std::lock_guard lock(lock_);
    if (serial < first_ || serial > counter_) {
        return;
    }
    const std::size_t index = serial - first_;
    if (released_.size() <= index) {
        released_.resize(static_cast<std::size_t>(counter_ - first_) + 1, false);
    }
    if (released_[index]) {
        return;
    }
    released_[index] = true;
    free_.push_back(serial);
}

std::uint32_t TokenIdGenerator::SerialsInUse() const {
    std::lock_guard lock(lock_);
    return counter_ + 1 - first_ - static_cast<std::uint32_t>(free_.size());
}

}  // namespace mv
