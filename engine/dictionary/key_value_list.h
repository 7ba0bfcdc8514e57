#pragma once
// Lists of "key=value" items joined by one delimiter character, as the
// user-dictionary file keeps its header (one item a line).

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// Keys are unique and ordered byte by byte.
using KeyValueMap = std::map<std::string, std::string>;

// Replaces the map's contents. A piece without "=" is a key with an empty
// value; of repeated keys the first stays.
void ParseKeyValueList(KeyValueMap& map, std::string_view text, char delimiter);
// Key order; an empty map gives an empty text.
std::string FormatKeyValueList(const KeyValueMap& map, char delimiter);
std::vector<std::string> SplitNonEmpty(std::string_view text, char delimiter);
// ASCII white space only; bytes of 0x80 and above are never trimmed.
std::string TrimBoth(std::string_view text);

}  // namespace mv
