#pragma once
// The subject domains a sentence touches: counters raised by the look-up
// and a set of domains active from the start (the dictionary's, those
// carried over from the previous sentence).

#include <array>
#include <cstdint>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/domain_set.h"

namespace mv {

// Sets or clears one position (0-79) of a domain set; 80 and above throw
// std::out_of_range.
void SetDomainBit(DomainSet& set, std::size_t position, bool value);

class DomainCounts {
public:
    static constexpr std::int32_t kNormalMode = 61;
    static constexpr std::int32_t kTechnicalMode = 62;
    // What a heading's own words must count for a domain (a sentence needs 3).
    static constexpr std::int32_t kHeadingEvidence = 2;
    // The most words a short line has, and what its words must count for a domain.
    static constexpr std::size_t kShortLineWords = 8;
    static constexpr std::int32_t kShortLineEvidence = 2;
    // Words that lean a heading to computing only (License, Branches): their everyday
    // senses are rare as headings.
    static constexpr int kComputersDomain = 20;
    static constexpr int kComputerHeadingsDomain = 76;

    DomainCounts() { Reset(); }

    void Reset();
    bool IsUntouched() const;

    std::int32_t Mode() const { return mode_; }
    void SetMode(std::int32_t mode) { mode_ = mode; }
    // Domain 1-80.
    std::int32_t Count(int domain) const { return counters_.at(static_cast<std::size_t>(domain - 1)); }
    void Add(int domain, std::int32_t amount) { counters_.at(static_cast<std::size_t>(domain - 1)) += amount; }
    // One word of the line points to the domain.
    void AddWitness(int domain) { ++witnesses_.at(static_cast<std::size_t>(domain - 1)); }

    void MergeActiveDomains(const DomainSet& set) { active_ |= set; }
    // What the text around the sentence says to a heading (TakeHeadingEvidence):
    // the domains it leans to, too weakly to make a whole sentence start in
    // them, and those it has not stayed clear of.
    void SetSurroundingDomains(const DomainSet& leaning, const DomainSet& open) {
        surrounding_ = leaning;
        open_ = open;
    }
    // A heading or menu item has a word or two to show its subject: the text
    // around it counts, and one word that points clearly to a domain is enough
    // unless the text before has kept clear of the domain (Winter boots after
    // a paragraph about a garden).
    void TakeHeadingEvidence();
    // A short line (a command's description, a note in a list) has room for a word or two of
    // its field: two words of it are enough there, where a sentence needs three points.
    void TakeShortLineEvidence();
    const DomainSet& ActiveDomains() const { return active_; }
    DomainSet& ActiveDomains() { return active_; }
    // The active set plus every domain counted more than twice.
    DomainSet ActiveDomainSet() const;

    bool FinePOSFitsDomains(const Entry_EX& entry, const FinePOS_EX& finePOS) const;
    bool ParaphraseFitsDomains(const Entry_EX& entry, const Paraphrase_EX& paraphrase) const;

private:
    bool Fits(int domain) const;

    std::int32_t mode_ = kNormalMode;
    std::array<std::int32_t, kDomainCount> counters_{};
    // How many words raised each counter.
    std::array<std::int32_t, kDomainCount> witnesses_{};
    DomainSet active_;
    DomainSet surrounding_;
    DomainSet open_;
};

}  // namespace mv
