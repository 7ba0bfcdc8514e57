/*
 * Splits delimited text into a sorted map of strings and writes such a map back as text. Parsing
 * moves a view along the caller's text and copies only what enters the map. Joining escapes
 * nothing, so a round trip needs keys and values free of the separator.
 */
#include "engine/base/key_value_lines.h"

#include "engine/base/narrow_string_utils.h"

namespace mv {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsNarrowSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && IsNarrowSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::map<std::string, std::string> ParseKeyValueLines(std::string_view text, char separator) {
    std::map<std::string, std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        const std::string_view piece = text.substr(0, end);
        // After the last piece end is npos, and end + 1 would wrap to 0, giving the same text
        // again and a loop without end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (piece.empty()) continue;
        const std::size_t equals = piece.find('=');
        const std::string_view key = Trim(piece.substr(0, equals));
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : Trim(piece.substr(equals + 1));
        // emplace leaves an existing key alone, so "a=1;a=2" split at ';' yields a = 1.
        lines.emplace(std::string(key), std::string(value));
    }
    return lines;
}

std::string JoinKeyValueLines(const std::map<std::string, std::string>& lines, char separator) {
    std::string text;
    for (const auto& [key, value] : lines) {
        if (!text.empty()) text += separator;
        text += key;
        text += '=';
        text += value;
    }
    return text;
}

}  // namespace mv
