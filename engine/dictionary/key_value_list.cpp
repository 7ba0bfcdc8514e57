/*
 * Parses delimited "key=value" text into an ordered map and writes such a map back as text.
 * Parsing cuts the text into non-empty pieces, then splits and trims each piece.
 */
#include "engine/dictionary/key_value_list.h"

#include "engine/base/narrow_string_utils.h"

namespace mv {

std::vector<std::string> SplitNonEmpty(std::string_view text, char delimiter) {
    std::vector<std::string> pieces;
    for (std::size_t at = text.find(delimiter); at != std::string_view::npos; at = text.find(delimiter)) {
        // Leading and doubled delimiters give no piece: "a;;b" yields "a" and "b".
        if (at > 0) pieces.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    if (!text.empty()) pieces.emplace_back(text);
    return pieces;
}

std::string TrimBoth(std::string_view text) { return TrimLeadingSpaceNarrow(TrimTrailingSpaceNarrow(text)); }

void ParseKeyValueList(KeyValueMap& map, std::string_view text, char delimiter) {
    KeyValueMap parsed;
    for (const std::string& piece : SplitNonEmpty(text, delimiter)) {
        // The first "=" divides the piece, so "k=a=b" has the value "a=b".
        std::size_t equals = piece.find('=');
        std::string_view whole(piece);
        std::string key = TrimBoth(whole.substr(0, equals));
        std::string value = equals == std::string::npos ? std::string() : TrimBoth(whole.substr(equals + 1));
        parsed.emplace(std::move(key), std::move(value));
    }
    // Swapped in only when complete, so an exception while parsing leaves the caller's map as it
    // was.
    map.swap(parsed);
}

std::string FormatKeyValueList(const KeyValueMap& map, char delimiter) {
    std::string text;
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) text += delimiter;
        first = false;
        text += key;
        text += '=';
        text += value;
    }
    return text;
}

}  // namespace mv
