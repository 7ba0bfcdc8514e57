#pragma once
// The engine API's name of a word's part of speech (IFinePOSInfo).

#include <optional>
#include <string_view>

namespace mv {

// The name of a fine part of speech's gross class: "Noun", "Verb",
// "Adjective", the line's name of prepositional phrases, "Adverb",
// "Preposition", "Conjunction", or "MiscOther". Empty for an id whose code is
// below 0 or above 60001.
std::optional<std::u16string_view> HighLevelPOSName(unsigned int fineSourcePOS);

}  // namespace mv
