#pragma once
// Hands out the tokens of one chain. Serials are 24 bits wide; a chain that
// would need more fails with TokenSerialsExhausted rather than reusing a
// serial (which would silently replace the text of an earlier token).

#include <cstdint>
#include <mutex>
#include <stdexcept>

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
    explicit TokenIdGenerator(std::uint32_t lastSerial = 0) : counter_(lastSerial) {}
    TokenIdGenerator(const TokenIdGenerator&) = delete;
    TokenIdGenerator& operator=(const TokenIdGenerator&) = delete;

    Token NewToken(std::uint32_t type);

private:
    std::mutex lock_;
    std::uint32_t counter_;
};

}  // namespace mv
