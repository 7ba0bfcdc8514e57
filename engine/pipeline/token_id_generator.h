#pragma once
// Hands out the tokens of one chain. Serials are 24 bits wide. The serial of
// a token that nothing refers to any more (its sentence was written) may be
// released; released serials are handed out again, oldest first, so a chain
// numbers a document of any length. A chain that would need more serials
// than are free fails with TokenSerialsExhausted rather than reusing one in
// use (which would silently replace the text of a live token).

#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/pipeline/token.h"

namespace mv {

class TokenSerialsExhausted : public std::runtime_error {
public:
    TokenSerialsExhausted();
};

class TokenIdGenerator {
public:
    static constexpr std::uint32_t kLastSerial = 0xFFFFFFu;

    // The first token made has serial lastSerial + 1 (1 for a new chain).
    explicit TokenIdGenerator(std::uint32_t lastSerial = 0) : first_(lastSerial + 1), counter_(lastSerial) {}
    TokenIdGenerator(const TokenIdGenerator&) = delete;
    TokenIdGenerator& operator=(const TokenIdGenerator&) = delete;

    Token NewToken(std::uint32_t type);
    // Releasing a serial twice, or one this generator did not make, does nothing.
    void Release(Token token);
    // Serials made and not released.
    std::uint32_t SerialsInUse() const;
    // Whether a was made before b. Serials are handed out again, so their
    // order is not the order the tokens were made in; stages that order
    // tokens as the text has them use this instead.
    bool MadeBefore(Token a, Token b) const;
    // Whether the chain lets its stages release the tokens they drop.
    void SetRecycling(bool on) { recycling_ = on; }
    bool Recycling() const { return recycling_; }

private:
    mutable std::mutex lock_;
    std::uint32_t first_;
    std::uint32_t counter_;
    std::deque<std::uint32_t> free_;
    std::vector<bool> released_;  // by serial - first_
    // When the token under a serial was made, by serial - first_; empty
    // until a serial is handed out again (until then serial order is it).
    std::vector<std::uint64_t> madeAt_;
    std::uint64_t made_ = 0;
    bool recycling_ = false;
};

}  // namespace mv
