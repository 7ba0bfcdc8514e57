/*
 * Declares the name and id tables that fill the token-type registry, and the tag range used to
 * look up part-of-speech codes.
 */
#pragma once
// The fixed token types, generated from data/token_types.txt.

#include <cstddef>
#include <cstdint>

namespace mv {

struct TokenTypeTableEntry {
    const char* name;
    std::int32_t id;
    std::uint16_t posCode;  // part-of-speech tags only
};

extern const TokenTypeTableEntry kBaseTokenTypes[];
extern const std::size_t kBaseTokenTypesCount;
extern const TokenTypeTableEntry kStandardTokenTypes[];
extern const std::size_t kStandardTokenTypesCount;
extern const TokenTypeTableEntry kPOSTagTokenTypes[];
extern const std::size_t kPOSTagTokenTypesCount;

extern const std::uint32_t kFirstPOSTagType;
extern const std::uint32_t kLastPOSTagType;
// Indexed by type minus kFirstPOSTagType, so it needs an entry for each type up to
// kLastPOSTagType.
extern const std::uint16_t kPOSCodesOfTagTypes[];

}  // namespace mv
