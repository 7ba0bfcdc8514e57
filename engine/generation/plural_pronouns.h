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

// The transfer mark a they or them gets when nothing in the sentence names what it stands
// for and Japanese may leave it out (DropUnnamedPluralPronouns, after the rules).
inline constexpr int kUnnamedPronounMark = 6;

}  // namespace mv
