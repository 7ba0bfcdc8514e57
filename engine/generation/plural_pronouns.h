#pragma once
// They, them and their stand for things as often as for people: Japanese says 彼ら
// only of people. A plural pronoun whose antecedent in the sentence is not a
// person takes the reading's translation for things (それら, その).

#include <cstdint>
#include <functional>
#include <string>

#include "engine/generation/generation_node.h"

namespace mv {

// wordText gives the source word at an index.
void ReferPluralPronouns(GenerationNode* root, const std::function<std::string(std::uint16_t)>& wordText);

}  // namespace mv
