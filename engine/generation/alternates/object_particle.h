#pragma once
// The particle that marks the object of a verb or adjective depends on the
// word (を for one verb, に or から for another). When a client puts a chosen
// alternate into the sentence, the particle before it follows the
// alternate's case frames.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dictionary/entry_pair_handles.h"
#include "engine/pipeline/client/dict_source_info.h"

namespace mv {

// The romaji particle of the last case frame (of the one before it when the
// last is a deleted-preposition frame), "" when it gives an object particle
// of no known role.
std::string ObjectParticleOfCaseFrames(std::string_view rules);

// Replaces the romaji particle `from` standing right before the word's first
// target span by `to` and moves the spans behind it.
void ReplaceParticleBeforeWord(const std::string& from, const std::string& to, std::vector<DictSourceInfo>& words,
                               std::size_t wordIndex, std::u16string& translation);

// words[wordIndex] is the word that now shows the chosen alternate;
// alternates are the pairs of every alternate the word had.
void AdjustObjectParticle(const std::vector<EntryPairHandles>& alternates, const EntryPairHandles& chosen,
                          std::vector<DictSourceInfo>& words, std::size_t wordIndex, std::u16string& translation);

}  // namespace mv
