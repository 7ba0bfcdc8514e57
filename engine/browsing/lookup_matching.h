#pragma once
// The text tests of the manager's asynchronous look-ups, and waiting for
// running look-ups.

#include <string_view>

namespace mv {

// Whether the candidate matches the text in the mode ("StartsWith",
// "EndsWith", "ExactMatch", "RoughMatch"; any other mode never matches).
// Letters compare without case, the same in every locale: ASCII, Latin-1 and
// full-width letters.
bool MatchesLookupMode(std::u16string_view candidate, std::u16string_view text, std::u16string_view mode);
// Readings a look-up never reports: codes beginning "VT31", "VI16", "VI19".
bool IsExcludedPOSCode(std::string_view posCodeName);
// Returns when no look-up request of the process is running.
void WaitForLookupRequests();

}  // namespace mv
