#pragma once
// Romaji to kana, as the output writer turns the romanised Japanese of the
// generation tree into text. Lower-case kunrei syllables become hiragana,
// "A".."O" small vowels, "N" ん, "Q" っ; text in braces is copied as it
// stands; a "-" marks the stem boundary and is dropped ("kaw-ou" is かおう,
// "kawou" かをう); zxj pseudo-words produce nothing. Syllables the table does
// not hold are copied as they are ("tta"). Spacing follows brackets: no blank
// after an opening bracket, none before a closing one
// or Japanese punctuation.

#include <cstddef>
#include <string>
#include <string_view>

namespace mv {

class RomajiConverter {
public:
    // With skipLeadingBlanks, blanks at the start of the output are dropped.
    explicit RomajiConverter(bool skipLeadingBlanks = false) : skipLeadingBlanks_(skipLeadingBlanks) {}

    // Converts and appends; a syllable still incomplete at the end stays
    // pending for the next call.
    void Convert(std::string_view text);
    // Appends text under the spacing rules (no conversion).
    void AppendText(std::string_view text);
    // Appends a mark written around words (plain-text emphasis) glued to them: no blank
    // after an opening mark, none kept before a closing one.
    void AppendEnclosingMark(std::string_view mark, bool opening);
    // Drops the blanks at the end of the output (nothing follows them).
    void TrimTrailingBlanks();
    // The pending syllable when it is exactly one character, else "".
    std::string_view PendingTail() const;

    const std::string& Output() const { return output_; }
    std::size_t ByteCount() const { return output_.size(); }

private:
    void AddToPending(char c);
    void Flush();

    std::string output_;
    char pending_[3] = {};
    int pendingCount_ = 0;
    bool hyphen_ = false;
    bool afterOpeningBracket_ = false;
    bool afterDoubleBar_ = false;
    bool skipLeadingBlanks_;
};

// The kana of a romaji text; a syllable left incomplete at the end is dropped.
std::string RomajiToKanaString(std::string_view text);
// The same; with keepPending a one-character syllable left at the end is
// appended as it is.
std::string RomajiToKanaText(std::string_view text, bool keepPending);

// The kana of one whole syllable, or null when the table has no such row.
const char* KanaOfSyllable(std::string_view syllable);

}  // namespace mv
