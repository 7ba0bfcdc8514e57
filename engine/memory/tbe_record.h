#pragma once
// One archive record in memory: the archive that gave it, its nodes in the
// two key tries and its texts (code page 932, empty when absent).

#include <cstdint>
#include <string>

namespace mv {

class TBEDictionary;

// Formality codes of the translations.
inline constexpr int kFormalityDa = 21;
inline constexpr int kFormalityDesu = 22;
inline constexpr int kFormalityDearu = 23;

struct TBERecord {
    // Set by a look-up that found the record; not owned.
    TBEDictionary* archive = nullptr;
    std::uint32_t forwardNode = 0;
    std::uint32_t reverseNode = 0;
    std::string key;
    std::string dearu;
    std::string desu;
    std::string da;

    // The translation in a formality (21, 22 or 23); null for another code.
    std::string* TextFor(int formality) {
        switch (formality) {
            case kFormalityDa: return &da;
            case kFormalityDesu: return &desu;
            case kFormalityDearu: return &dearu;
            default: return nullptr;
        }
    }
    const std::string* TextFor(int formality) const { return const_cast<TBERecord*>(this)->TextFor(formality); }
};

}  // namespace mv
