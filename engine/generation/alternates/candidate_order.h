#pragma once
// Which collected alternates a client sees and in which order: duplicates
// merged, the sentence translation's own candidate found, phrasal variants
// grouped by their particle words and filtered to those that fit the
// sentence word, and a strict order for what remains.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/generation/alternates/alternate_word_set.h"

namespace mv {

struct ParticleGroup {
    std::uint16_t candidate = 0;
    std::vector<std::string> words;
};
using ParticleGroups = std::vector<ParticleGroup>;

// D absorbs C: C's translation is emptied and its pairs go to D.
void MergeCandidateInto(AlternateCandidate& from, AlternateCandidate& into);

void MergeDuplicateCandidates(AlternateWordSet& set);
// -1 when there is no candidate.
std::int16_t FindSentenceCandidate(const AlternateWordSet& set, std::uint32_t srcPOS);
ParticleGroups BuildParticleGroups(const AlternateWordSet& set, std::int16_t sentenceCandidate);
void CollectSourceForms(AlternateWordSet& set, const ParticleGroups& groups);
void FilterByParticles(AlternateWordSet& set, const ParticleGroups& groups);
void RemoveSameDictionaryDuplicates(AlternateWordSet& set, const ParticleGroups& groups, std::string_view sourceWord);

// Whether the particle words occur in the group's words in this order.
bool ParticleTextFits(std::string_view particleText, const ParticleGroup& group);
// The first group the text fits, -1 for none.
int FindParticleGroup(std::string_view particleText, const ParticleGroups& groups);
// Negative when a's particle words come first in the group's words, 0 when
// they stand at the same places.
int CompareParticleOrder(std::string_view a, std::string_view b, const std::vector<std::string>& groupWords);
// Negative when a comes first; a strict weak order.
int CompareCandidates(const AlternateCandidate& a, const AlternateCandidate& b, const ParticleGroups& groups);
void SortCandidates(AlternateWordSet& set, const ParticleGroups& groups);

std::vector<std::string> SplitWords(std::string_view text);

}  // namespace mv
