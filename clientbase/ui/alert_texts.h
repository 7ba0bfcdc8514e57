#pragma once
// Texts that alerts are filled with: caret placeholders, the full titles of
// the suite's applets and printf-like formatting of a message with one
// argument.

#include <string>
#include <string_view>

namespace mv::client {

// Replaces every "^0" by a0, then every "^1" by a1, "^2" by a2, "^3" by a3,
// each step on the result of the one before. A placeholder that an argument
// brings in is seen by later steps only (a "^0" inside a0 stays as it is).
std::string ExpandCaretPlaceholders(std::string_view text, std::string_view a0, std::string_view a1 = {},
                                    std::string_view a2 = {}, std::string_view a3 = {});

// Replaces the first occurrence of `placeholder` by `argument`; the inserted
// text is never searched again.
std::string ReplaceFirst(std::string_view text, std::string_view placeholder, std::string_view argument);

// "Merovance " before the five applet names (exact spelling); any other
// name as it is.
std::string AppletFullTitle(const std::string& name);

// A message template with one printf placeholder ("%s", "%d" or "%x"; "%%"
// is a percent sign) filled with the argument. Further placeholders are left
// as they stand, so a template never reads arguments it was not given.
std::string FormatWithText(std::string_view format, std::string_view text);
std::string FormatWithNumber(std::string_view format, long long number);

}  // namespace mv::client
