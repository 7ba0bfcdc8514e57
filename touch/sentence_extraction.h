#pragma once
// Cutting the sentence under the pointer out of the text around it. Texts
// are code page 932; byte offsets count its bytes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::touch {

// The classes the extraction sorts characters into.
enum CharClass : int {
    kEndOfText = 0,
    kLineBreak = 1,         // CR, LF
    kIdeographicSpace = 2,  // 0x81 0x40
    kSpace = 3,             // other white space
    kDoubleByte = 4,        // any other lead byte with its trail byte
    kHalfWidthKana = 5,     // 0xA1 to 0xDF
    kAscii = 6,             // other bytes below 0x80 except '>'
    kQuoteMark = 7,         // '>'
    kOtherHigh = 8,         // any other byte of 0x80 or above
};

// The class of the character at pos (kEndOfText at the end or at a zero
// byte) and its byte length in `length`.
int ClassifyChar(std::string_view text, std::size_t pos, std::size_t* length = nullptr);

// Bytes taken by the first `count` characters (a double-byte character is
// one); stops early at the end of the text or a zero byte.
std::size_t CharIndexToByteOffset(std::string_view text, long count);

// Every lone LF gets a CR before it (not one at the very start) and every
// lone CR an LF after it; stops at a zero byte. `byteOffset`, when given,
// moves by the bytes inserted before the byte it points at.
std::string NormalizeLineEnds(std::string_view text, std::size_t* byteOffset = nullptr);

// A single line break between two Japanese characters disappears (blanked
// with spaces when keepLength, so offsets stay put); a blank line stays.
std::string JoinJapaneseLines(std::string_view text, bool keepLength);

// The sentence between two consecutive ends that holds byteOffset, re-flowed;
// the whole text unchanged when there are no ends; empty when the offset lies
// past the last end.
std::string PickSentence(std::string_view text, const std::vector<unsigned>& endsOfEngine0,
                         const std::vector<unsigned>& endsOfEngine1, std::size_t byteOffset);

// One line of words: line breaks and spaces go, a word divided by a hyphen
// at a line end is joined, quote marks of mail lines are kept once in front.
std::string ReflowSentence(std::string_view text);

// The sentence ends an engine (0 English to Japanese, 1 Japanese to English)
// finds in a text, as byte offsets.
using SentenceEndsFinder = std::function<std::vector<unsigned>(int engineIndex, const std::string& text)>;

// The sentence under byteOffset of the context; false when the finder throws.
bool ExtractSentence(std::string_view context, std::size_t byteOffset, const SentenceEndsFinder& findEnds,
                     std::string& sentence);

// A text made ready for the engine: tab kept, LF and CR (with an LF right
// after it) become CR LF, other control bytes a space.
std::string NormalizeText(std::string_view text);

// The engine reports sentence ends as character positions of the UTF-16
// text; these are the byte offsets of the same ends in code page 932.
std::vector<unsigned> CharEndsToByteOffsets(std::u16string_view text, const std::vector<unsigned>& characterEnds);

}  // namespace mv::touch
