/*
 * Keeps one strength per domain, adds a sentence's counts to the halved old value, and answers
 * which domains to start in by comparing the strengths with a threshold.
 */
#include "engine/translator/carried_domains.h"

#include <algorithm>

namespace mv {

DomainSet CarriedDomains::Above(float threshold) const {
    DomainSet set;
    for (int domain = 1; domain <= kDomainCount; ++domain) {
        if (strength_[static_cast<std::size_t>(domain - 1)] > threshold) set.Add(domain);
    }
    return set;
}

DomainSet CarriedDomains::OpenSet() const {
    if (started_) return Above(kTouched);
    DomainSet all;
    for (int domain = 1; domain <= kDomainCount; ++domain) all.Add(domain);
    return all;
}

void CarriedDomains::AfterSentence(const std::function<std::int32_t(int)>& counted) {
    started_ = true;
    for (int domain = 1; domain <= kDomainCount; ++domain) {
        float& strength = strength_[static_cast<std::size_t>(domain - 1)];
        const float count = static_cast<float>(std::max<std::int32_t>(counted(domain), 0));
        // A count of 3 followed by silent sentences gives 3, 1.5, 0.75, 0.375 and 0.1875: above
        // kThreshold once, above kTouched four times.
        strength = std::min(count + kFade * strength, kCeiling);
    }
}

}  // namespace mv
