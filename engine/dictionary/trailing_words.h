#pragma once
// User-dictionary headwords of phrasal verbs and adjectives carry trailing
// particles ("look up", "put up with") that the entry's subtype accounts for.

#include <string>
#include <string_view>

namespace mv {

// Drops 1 trailing word for an adjective (gross POS 1) of subtype 2, and for
// a verb (gross POS 4) 1 word for subtypes 2, 3 and 6, 2 for subtypes 4 and 8;
// each word is cut at the last space before the current cut. When no space
// is left to cut at, the whole text is returned.
std::string DropTrailingWords(std::string_view text, int grossPOS, int adjectiveSubtype, int verbSubtype);

}  // namespace mv
