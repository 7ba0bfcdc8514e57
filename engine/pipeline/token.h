#pragma once
// A token is a 32-bit value: the type in the low byte, a 24-bit serial above
// it. Its text, if any, lives in the chain's TokenTextStore under the serial.

#include <cstdint>

#include "engine/pipeline/token_type_ids.h"

namespace mv {

using Token = std::uint32_t;

constexpr std::uint32_t TokenTypeOf(Token token) { return token & 0xFFu; }
constexpr std::uint32_t TokenSerialOf(Token token) { return token >> 8; }

// Changes the type byte and keeps the serial, so the text stays with it.
constexpr Token RetypeToken(Token token, std::uint32_t type) {
    return (token & ~Token{0xFFu}) | (type & 0xFFu);
}

}  // namespace mv
