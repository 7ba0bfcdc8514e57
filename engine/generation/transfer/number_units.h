#pragma once
// Numbers followed by "thousand", "million", "billion": written with the
// Japanese units 千, 万, 億 and 兆 (15 thousand -> １万５千).

#include <string>
#include <string_view>

namespace mv {

struct GenerationNode;

// The key's digits with the decimal point moved `shift` places to the right
// ("1.5", 2 -> "150"), leading zeros dropped, in full-width digits; the rest
// of the fraction, when any, follows an ASCII ".".
std::string ScaleDigits(std::string_view key, int shift);

// Writes `unit` (Shift-JIS) before the last k integer digits of a full-width
// digit text, or at its end for k = 0; a group of zeros before that place is
// removed instead and gets no unit.
std::string InsertUnit(std::string_view text, int k, std::string_view unit);

// The unit node after a number node, or null when the node starts no number
// pattern.
GenerationNode* NumberUnitAfter(GenerationNode* number);

// Rewrites the number node's text with the unit and empties the unit's text.
void ConvertNumberUnits(GenerationNode* number, GenerationNode* unit);

// Every number pattern of the tree, in pre-order.
void ApplyNumberUnits(GenerationNode* root);

// Digits before thousand, million, billion or trillion (3 million, 1.5 billion): one number
// (３００万, １５億) before the transfer rules, its unit word gone.
void FoldNumberWords(GenerationNode* root);

}  // namespace mv
