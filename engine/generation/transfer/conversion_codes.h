#pragma once
// The conversion codes: how a phrase's children (its numbered data terms) are
// put into Japanese order. 104 records of 78 bytes, searched by code.

#include <cstdint>
#include <span>

namespace mv {

inline constexpr std::uint16_t kConversionNewNode = 0xFFFF;  // output entry: a node made from the text
inline constexpr std::uint16_t kSourceTextTerms = 99;         // the code that writes the English source

struct ConversionCodeDef {
    std::uint16_t code;
    std::uint16_t terms;          // data terms consumed (1 to 6), or kSourceTextTerms
    std::uint8_t extraAllowed;    // more children than terms are kept after the result
    std::uint8_t pushDown;        // the wrapped term is split before the particle is added
    std::int16_t wrapCount;       // 0: plain code; else entries that go inside the wrapped term
    std::uint16_t topLevelCount;  // entries after the first that stay at the top level
    char text[26];                // the new node's category name or Japanese text
    std::uint16_t outputs[21];    // 1-based term numbers or kConversionNewNode, 0-terminated
};

static_assert(sizeof(ConversionCodeDef) == 78, "the stored layout of a conversion code");

extern const ConversionCodeDef kConversionCodeDefs[104];

// Null for an unknown code.
const ConversionCodeDef* FindConversionCode(int code);

}  // namespace mv
