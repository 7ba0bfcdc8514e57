#pragma once
// One user part-of-speech setting over a byte range of the sentence.

#include <cstdint>

namespace mv {

struct POSSetting {
    static constexpr std::uint8_t kNoun = 1;
    static constexpr std::uint8_t kConjunction = 6;
    static constexpr std::uint8_t kAnyPart = 129;
    static constexpr std::uint8_t kRemove = 130;
    static constexpr std::uint8_t kFlag = 0x80;
    // The kind-and-flags value that toggles the flag of a stored setting.
    static constexpr std::uint16_t kToggleFlag = 0x8000;

    std::uint8_t kind = 0;
    std::uint8_t flags = 0;
    // Byte offsets in the same units as the words', end exclusive.
    std::uint16_t start = 0;
    std::uint16_t end = 0;

    // Kind in the low byte, flags in the high byte.
    std::uint16_t KindAndFlags() const { return static_cast<std::uint16_t>(kind | (flags << 8)); }
    bool operator==(const POSSetting&) const = default;
};

// Results of SentenceAnalysis::AddPOSSetting.
inline constexpr std::uint16_t kPOSSettingAccepted = 0;
inline constexpr std::uint16_t kPOSSettingNested = 131;
inline constexpr std::uint16_t kPOSSettingCrossing = 132;

// Relations of a new range to a stored one.
enum class RangeRelation { Disjoint = 1, Crossing = 2, Contains = 3, Equal = 4, Inside = 5 };

RangeRelation CompareRanges(std::uint16_t newStart, std::uint16_t newEnd, std::uint16_t oldStart,
                            std::uint16_t oldEnd);

// Whether the parser may accept a derivation of this category in an island
// of that setting kind.
bool POSSettingKindAllowsPOS(std::uint8_t kind, int code);

}  // namespace mv
