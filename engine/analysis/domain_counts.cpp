/*
 * Collects evidence for subject domains and tests dictionary readings against it. A domain fits
 * when it is in the active set or its counter exceeds 2; the two evidence methods let headings and
 * short lines activate a domain at a lower count, so they must run after the counters are raised
 * and before readings are tested.
 */
#include "engine/analysis/domain_counts.h"

#include <stdexcept>

namespace mv {

void SetDomainBit(DomainSet& set, std::size_t position, bool value) {
    if (position >= static_cast<std::size_t>(kDomainCount)) throw std::out_of_range("invalid bitset<N> position");
    // Position 45 is bit 13 of word 1.
    const std::uint32_t bit = 1u << (position % 32);
    if (value) {
        set.words[position / 32] |= bit;
    } else {
        set.words[position / 32] &= ~bit;
    }
}

void DomainCounts::Reset() {
    mode_ = kNormalMode;
    counters_.fill(0);
    witnesses_.fill(0);
    active_ = DomainSet{};
    surrounding_ = DomainSet{};
    open_ = DomainSet{};
}

void DomainCounts::TakeHeadingEvidence() {
    // Surrounding domains join without any count of their own; the counted ones below must also be
    // open.
    active_ |= surrounding_;
    for (int i = 0; i < kDomainCount; ++i) {
        if (counters_[static_cast<std::size_t>(i)] >= kHeadingEvidence && open_.Contains(i + 1)) active_.Add(i + 1);
    }
    if (Count(kComputerHeadingsDomain) >= kHeadingEvidence && open_.Contains(kComputersDomain))
        active_.Add(kComputersDomain);
}

void DomainCounts::TakeShortLineEvidence() {
    for (int i = 0; i < kDomainCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        // The witness test keeps a single word that adds 2 by itself from activating a domain.
        if (counters_[at] >= kShortLineEvidence && witnesses_[at] >= 2 && open_.Contains(i + 1)) active_.Add(i + 1);
    }
}

// True means that no domain can fit, so callers may skip the tests; a counter of exactly 2 still
// passes as untouched.
bool DomainCounts::IsUntouched() const {
    if (mode_ != kNormalMode || !active_.IsEmpty()) return false;
    for (std::int32_t counter : counters_) {
        if (counter > 2) return false;
    }
    return true;
}

DomainSet DomainCounts::ActiveDomainSet() const {
    DomainSet set = active_;
    for (int i = 0; i < kDomainCount; ++i) {
        if (counters_[static_cast<std::size_t>(i)] > 2) set.Add(i + 1);
    }
    return set;
}

// The counter index is not checked here, so callers must pass 1 to kDomainCount.
bool DomainCounts::Fits(int domain) const {
    return active_.Contains(domain) || counters_[static_cast<std::size_t>(domain - 1)] > 2;
}

bool DomainCounts::FinePOSFitsDomains(const Entry_EX& /*entry*/, const FinePOS_EX& finePOS) const {
    for (const DomainTag& tag : finePOS.DomainTags()) {
        if (tag.domain < 1 || tag.domain > kDomainCount) throw std::out_of_range("invalid bitset<N> position");
        if (mode_ == kTechnicalMode && tag.domain == 1) return true;
        if (Fits(tag.domain)) return true;
    }
    return false;
}

bool DomainCounts::ParaphraseFitsDomains(const Entry_EX& /*entry*/, const Paraphrase_EX& paraphrase) const {
    const DomainSet set = paraphrase.ParaphraseDomains();
    if (mode_ == kTechnicalMode && set.Contains(1)) return true;
    for (int domain = 1; domain <= kDomainCount; ++domain) {
        if (set.Contains(domain) && Fits(domain)) return true;
    }
    return false;
}

}  // namespace mv
