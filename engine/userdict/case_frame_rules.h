#pragma once
// The case-frame rule text of a user entry, built from its part of speech
// and its Japanese postpositions, and the postposition menus of the entry
// editor. Texts are Shift-JIS.

#include <string>
#include <string_view>
#include <vector>

#include "engine/userdict/ud_pos_key.h"

namespace mv {

// Rule and frame texts stay below this many bytes.
inline constexpr std::size_t kCaseFrameTextBound = 2048;

// "" for a part of speech without a rule; postpositions beyond those given
// are empty.
std::string UDCaseFrameRuleFor(const UDPOSKey& key, const std::vector<std::string>& postpositions);
const std::vector<std::string>& PostpositionChoicesForEntry(const UDPOSKey& key);

// The romanised key of a postposition: "wo" for one holding frame syntax,
// "wo<" text ">" for one that does not romanise.
std::string RomanisedPostposition(std::string_view text);
std::string KanaToRomajiString(std::string_view text);

}  // namespace mv
