#pragma once
// The prepared words of a sentence and what token preparation records
// beside them: capital sequences and hyphen groups (WordGroup) and extra
// pseudo-word readings of single words (PseudoWordReading).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/pipeline/token.h"

namespace mv {

// Type 0 with every serial bit set: a word without a token.
inline constexpr Token kNoWordToken = 0xFFFFFF00u;

struct WordRecord {
    // Word flags.
    static constexpr std::uint8_t kUpperCaseKeyMatched = 0x01;
    static constexpr std::uint8_t kLowerCaseKeyMatched = 0x02;
    static constexpr std::uint8_t kCapitalAmidLowerCase = 0x04;
    static constexpr std::uint8_t kAllCapitals = 0x08;
    static constexpr std::uint8_t kAllCapitalsReading = 0x10;
    // Reading flags.
    static constexpr std::uint8_t kSentenceFinalAlternative = 0x22;
    static constexpr std::uint8_t kTimeNumber = 0x40;
    static constexpr std::uint8_t kHourNumber = 0x80;

    std::uint8_t wordFlags = 0;
    Token token = kNoWordToken;
    // Code page 932, or a lexicon pseudo-word.
    std::string text;
    // Byte offsets in the code page 932 form of the sentence; end exclusive.
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    std::vector<FinePOS_EX> entries;
    std::uint16_t hyphenCompoundStarts = 0;
    std::uint16_t hyphenCompoundEnds = 0;
    std::uint8_t readingFlags = 0;
    bool spaceFollows = false;

    std::uint32_t TokenType() const { return TokenTypeOf(token); }
};

struct WordGroup {
    static constexpr std::int32_t kHyphenGroup = 1;
    static constexpr std::int32_t kNumericHyphenGroup = 2;
    static constexpr std::int32_t kCapitalSequence = 3;

    std::int32_t kind = 0;
    std::string text;
    std::uint16_t first = 0;
    std::uint16_t last = 0;  // inclusive
};

struct PseudoWordReading {
    std::string text;
    std::uint16_t first = 0;
    std::uint16_t last = 0;  // inclusive
};

}  // namespace mv
