#pragma once
// The part-of-speech key of a user entry.

#include <cstdint>

namespace mv {

struct UDPOSKey {
    std::int32_t grossPOS = 0;
    // 0-4; which English form of the entry.
    std::int32_t inflection = 0;
    std::int32_t verbSubtype = 0;
    std::int32_t prepositionSubtype = 0;
    std::int32_t adjectiveSubtype = 0;

    friend bool operator==(const UDPOSKey&, const UDPOSKey&) = default;
};

}  // namespace mv
