#pragma once
// Spelling suggestions for a word the dictionaries do not know: the words
// one edit away (a letter dropped, added, changed, or two neighbours
// swapped) that one of the dictionaries has as a headword, in that order of
// edits, each once.

#include <string>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

inline constexpr std::size_t kMostMisspellingGuesses = 20;
// Longer words get no guesses: their candidates would be too many to ask.
inline constexpr std::size_t kLongestGuessedWord = 64;

std::vector<std::u16string> GuessMisspellings(std::u16string_view word,
                                              const std::vector<Dictionary_EX>& dictionaries);

}  // namespace mv
