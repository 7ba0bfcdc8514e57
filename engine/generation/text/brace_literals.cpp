#include "engine/generation/text/brace_literals.h"

#include "engine/generation/text/sjis_text.h"

namespace mv {
namespace {

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAsciiGraphic(unsigned char c) { return c > 0x20 && c < 0x7F; }

}  // namespace

bool IsZxjWord(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(i, 3) == "zxj";
}

bool IsBraceLiteral(std::string_view text) {
    if (text.size() < 2 || text[0] != '{') return false;
    const auto next = static_cast<unsigned char>(text[1]);
    if (!IsAsciiGraphic(next) || next == '}') return false;
    if (IsZxjWord(text.substr(1))) return false;
    return SjisFindAsciiChar(text, '}') != std::string_view::npos;
}

bool EndsWithBraceLiteral(std::string_view text) {
    if (text.size() < 3 || text.back() != '}') return false;
    // The brace and the character before it are read as whole characters: the
    // trail byte of a kanji such as 本 (96 7B) is no ASCII mark, and a blank
    // after a Japanese translation would split the sentence's text.
    const std::size_t close = text.size() - 1;
    if (SjisLastCharStart(text, text.size()) != close) return false;
    if (SjisLastCharStart(text, close) != close - 1) return false;
    if (!IsAsciiGraphic(static_cast<unsigned char>(text[close - 1]))) return false;
    // The group's "{" is the last one before the closing brace, found by whole
    // characters so that a trail byte never counts.
    std::size_t open = std::string_view::npos;
    for (std::size_t pos = 0; pos < close; pos += SjisCharLength(text, pos))
        if (text[pos] == '{') open = pos;
    if (open == std::string_view::npos) return false;
    return !IsZxjWord(text.substr(open + 1, close - open - 1));
}

}  // namespace mv
