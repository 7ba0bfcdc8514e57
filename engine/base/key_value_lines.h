#pragma once
// Texts of "key=value" lines, as header texts store them.

#include <map>
#include <string>
#include <string_view>

namespace mv {

// Splits at the separator (empty pieces skipped) and each piece at its first
// "="; key and value are trimmed of ASCII white space. A piece without "="
// is a key with an empty value; a repeated key keeps its first value.
std::map<std::string, std::string> ParseKeyValueLines(std::string_view text, char separator);
// Every entry in key order as key "=" value, separated by the separator.
std::string JoinKeyValueLines(const std::map<std::string, std::string>& lines, char separator);

}  // namespace mv
