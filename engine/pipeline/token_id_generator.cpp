/*
 * Numbers tokens and takes their serials back for reuse. A new token gets the oldest released
 * serial if one is waiting, otherwise the next one from a counter. Releasing queues a serial and
 * flags it against a second release, and reuse clears the flag. From the first reuse on, the order
 * of making is recorded apart from the serials, so that tokens can still be compared by age. One
 * mutex guards this shared state.
 */
#include "engine/pipeline/token_id_generator.h"

#include <utility>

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
        if (madeAt_.empty()) {
            // The first serial used again: until now serials were made in order.
            madeAt_.resize(static_cast<std::size_t>(counter_ - first_) + 1);
            for (std::size_t k = 0; k < madeAt_.size(); ++k) madeAt_[k] = k;
            made_ = madeAt_.size();
        }
        // With serials 1 and 2 made and 1 reused, the positions change from 0 and 1 to 2 and 1.
        madeAt_[serial - first_] = made_++;
    } else {
        if (counter_ >= kLastSerial) {
            throw TokenSerialsExhausted();
        }
        serial = ++counter_;
        // Once positions are recorded, every new serial needs one too, since the vector is indexed
        // by serial - first_.
        if (!madeAt_.empty()) madeAt_.push_back(made_++);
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

bool TokenIdGenerator::MadeBefore(Token a, Token b) const {
    const std::uint32_t first = TokenSerialOf(a);
    const std::uint32_t second = TokenSerialOf(b);
    std::lock_guard lock(lock_);
    // Serials this generator did not make keep their place by serial.
    const auto order = [this](std::uint32_t serial) -> std::pair<int, std::uint64_t> {
        if (serial < first_) return {0, serial};
        if (serial > counter_) return {2, serial};
        return {1, madeAt_.empty() ? serial - first_ : madeAt_[serial - first_]};
    };
    // Pairs compare by group first: serials below this generator's range, then its own, then those
    // above. The same serial on both sides gives false.
    return order(first) < order(second);
}

std::uint32_t TokenIdGenerator::SerialsInUse() const {
    std::lock_guard lock(lock_);
    return counter_ + 1 - first_ - static_cast<std::uint32_t>(free_.size());
}

}  // namespace mv
