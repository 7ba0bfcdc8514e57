#pragma once
// The subject domains a text has been about, carried from sentence to
// sentence. Each domain holds a strength: what the last sentence counted for
// it plus a fading share of what it held before. A sentence counting a
// domain three times or more makes the next one start in it; a text that
// stops being about a domain leaves it within a few sentences, so a general
// paragraph after a technical one gets its everyday senses back. A new run
// (a new translator) starts with nothing carried.

#include <array>
#include <cstdint>
#include <functional>

#include "engine/dictionary/domain_set.h"

namespace mv {

class CarriedDomains {
public:
    // Share of a domain's strength that survives a sentence.
    static constexpr float kFade = 0.5f;
    // A domain is carried while its strength is above this (the count that
    // makes one sentence about a domain is one more).
    static constexpr float kThreshold = 2.0f;
    // However long a technical stretch runs, it holds the sentences after it
    // no longer than a strong sentence would.
    static constexpr float kCeiling = 12.0f;
    // A heading has little evidence of its own, so a weaker lean of the
    // text before it is enough for it: what is left of a technical sentence
    // with a line between, not an everyday word with a computing sense in
    // each of the two sentences before.
    static constexpr float kHeadingThreshold = 1.5f;
    // A text that has not touched a domain in its last two sentences is kept
    // clear of it: a heading's own word alone does not take it there.
    static constexpr float kTouched = 0.25f;

    // The domains the next sentence starts in.
    DomainSet Set() const { return Above(kThreshold); }
    // The domains a heading line leans to.
    DomainSet LeaningSet() const { return Above(kHeadingThreshold); }
    // The domains a heading's own words may take: any at the start of a text.
    DomainSet OpenSet() const;
    // Whether a sentence starts the same after both: the sets above agree.
    bool SameSets(const CarriedDomains& other) const {
        return Set() == other.Set() && LeaningSet() == other.LeaningSet() && OpenSet() == other.OpenSet();
    }
    // After a sentence: `counted` gives how often the sentence counted each
    // domain (1-80).
    void AfterSentence(const std::function<std::int32_t(int)>& counted);
    void Clear() {
        strength_.fill(0.0f);
        started_ = false;
    }

private:
    DomainSet Above(float threshold) const;

    std::array<float, kDomainCount> strength_{};
    bool started_ = false;
};

}  // namespace mv
