/*
 * Finds and cuts word endings by character rather than by byte, as a Shift-JIS character takes one
 * or two bytes. CharacterStarts turns a text into a list of byte offsets, and EndingStart and
 * AfterCharacters count and cut with these. The count that EndingStart sets can go to
 * AfterCharacters, which then drops that many characters from a replacement ending.
 */
#include "engine/generation/word_endings.h"

#include <vector>

#include "engine/analysis/alphanumeric_width.h"
#include "engine/base/diagnostic_text_buffers.h"
#include "engine/base/narrow_string_utils.h"

namespace mv {

namespace {

// Byte offsets of the characters of a Shift-JIS text.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        // A lead byte with nothing or a NUL behind it counts as a one-byte character, so no offset
        // passes the end of the text.
        const bool twoBytes =
            IsShiftJisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() && text[i + 1] != '\0';
        i += twoBytes ? 2 : 1;
    }
    return starts;
}

std::string Formatted(std::string_view format, std::string_view a, std::string_view b, std::string_view c) {
    const std::string_view arguments[] = {a, b, c};
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Only the first three %s are filled, in order; text from the arguments is not scanned
        // again, so a %s inside a word stays as it is.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 3) {
            out += arguments[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

std::string_view AfterCharacters(std::string_view text, std::size_t characters) {
    const std::vector<std::size_t> starts = CharacterStarts(text);
    return characters < starts.size() ? text.substr(starts[characters]) : std::string_view();
}

std::size_t EndingStart(std::string_view word, std::string_view ending, std::uint16_t& count) {
    const std::vector<std::size_t> wordStarts = CharacterStarts(word);
    const std::vector<std::size_t> endingStarts = CharacterStarts(ending);
    const std::size_t n = endingStarts.size();
    const std::size_t m = wordStarts.size();
    long last = -1;
    for (std::size_t i = 0; i < m; ++i)
        if (static_cast<unsigned char>(word[wordStarts[i]]) >= 0x80) last = static_cast<long>(i);

    // Also keeps m - n below from wrapping round, both being unsigned.
    if (n > m) {
        count = static_cast<std::uint16_t>(n);
        return word.size();
    }
    // Equal sizes mean that each character of the ending takes one byte.
    const bool singleBytes = endingStarts.size() == ending.size();
    if (singleBytes && last >= 0 && static_cast<long>(m) - last < static_cast<long>(n)) {
        // Only the characters after the last double-byte one can hold the
        // ending; the rest of it did not fit.
        const std::size_t tail = m - static_cast<std::size_t>(last) - 1;
        // With one character after the last double-byte one and an ending of three, tail is 1 and
        // count 2.
        count = static_cast<std::uint16_t>(n - tail);
        return word.size() - tail;  // what follows the last double-byte character is single-byte
    }
    // An empty ending starts at the word's end; wordStarts[m] would be past the list.
    const std::size_t start = n == 0 ? word.size() : wordStarts[m - n];
    const std::string_view found = word.substr(start);
    count = 0;
    if (found != ending) {
        SetDiagnosticTexts(Formatted("In synthesis, word %s should end with %s but ends with %s", word, ending, found),
                           Formatted("%s, %s, %s", word, ending, found));
        count = static_cast<std::uint16_t>(n);
        return word.size();
    }
    return start;
}

bool ApplyWidthMode(int mode, std::u16string& text) {
    if (mode == kWidthModeHalf) return ToHalfWidthAlphanumerics(text);
    if (mode == kWidthModeFull) return ToFullWidthAlphanumerics(text);
    return false;
}

}  // namespace mv
