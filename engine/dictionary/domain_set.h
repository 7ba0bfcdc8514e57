#pragma once
// Subject domains: a set of the domains 1-80 and the per-reading domain tag.

#include <cstdint>

namespace mv {

inline constexpr int kDomainCount = 80;

// Position n-1 stands for domain n, counted from the lowest bit of words[0].
struct DomainSet {
    std::uint32_t words[3] = {0, 0, 0};

    bool Contains(int domain) const {
        if (domain < 1 || domain > kDomainCount) return false;
        return (words[(domain - 1) / 32] >> ((domain - 1) % 32)) & 1u;
    }
    void Add(int domain) {
        if (domain >= 1 && domain <= kDomainCount) words[(domain - 1) / 32] |= 1u << ((domain - 1) % 32);
    }
    bool IsEmpty() const { return (words[0] | words[1] | words[2]) == 0; }
    DomainSet& operator|=(const DomainSet& other) {
        for (int i = 0; i < 3; ++i) words[i] |= other.words[i];
        return *this;
    }
    friend bool operator==(const DomainSet&, const DomainSet&) = default;

    // The older files keep domains 1-58 as bits 0-57 of one 64-bit value.
    static DomainSet From58Bits(std::uint64_t bits) {
        bits &= (std::uint64_t{1} << 58) - 1;
        DomainSet set;
        set.words[0] = static_cast<std::uint32_t>(bits);
        set.words[1] = static_cast<std::uint32_t>(bits >> 32);
        return set;
    }
};

// A domain number (1-80) with a signed value, as a fine part of speech carries it.
struct DomainTag {
    std::int32_t domain = 0;
    std::int16_t value = 0;
    friend bool operator==(const DomainTag&, const DomainTag&) = default;
};

}  // namespace mv
