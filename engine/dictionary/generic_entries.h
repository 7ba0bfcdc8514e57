#pragma once
// Readings for words that no dictionary knows, made in a temporary
// dictionary: from stand-alone affix rules, from the word's ending, and a
// proper-noun reading for capitalised words.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

// The entry whose headword is exactly the text (case-sensitive), or a new one.
Entry_EX FindOrAddTemporaryEntry(Dictionary_EX& dictionary, const std::string& text);

// Appends each translation made, in the order made. With properName set no
// ending-based readings are made.
void AddGenericEntriesForUnknownWord(std::vector<Paraphrase_EX>& added, const char* word, bool properName,
                                     Dictionary_EX dictionary);

// The word's last bytes equal the lower-case suffix, the word's letters
// compared lower-cased; a one-byte suffix never matches a trail byte.
bool WordEndsWith(const char* word, const char* suffix);

// Class bits: 1 adjective, 2 adverb, 4 noun, 8 verb. The base form is given
// only when it differs from the word.
void GuessPOSFromSuffix(std::uint16_t& mask, std::optional<std::string>& baseForm, const char* word);

}  // namespace mv
