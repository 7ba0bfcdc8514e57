#pragma once
// The texts of the application base's error reports in the three
// user-interface languages (0 English, 1 Japanese, any other Spanish).

#include <optional>
#include <string>

namespace mv::client {

// Message 1 to 15 of the reports of engine-access failures, unformatted
// (placeholders as in printf); null for another number.
const char* AppBaseMessage(int number, int language);

// The text of an error code a program reports: nothing for an unknown code,
// the empty text for a code reported without showing anything.
std::optional<std::string> ErrorCodeText(unsigned code, int language);

}  // namespace mv::client
