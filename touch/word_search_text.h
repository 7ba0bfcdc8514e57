#pragma once
// The texts of a dictionary-mode look-up: what the word-search libraries
// answer (the English-to-Japanese result with its code and pronunciation
// fields, the Japanese-to-English body lines) and the keys handed to them,
// which are cut and shortened by whole characters of code page 932.

#include <cstddef>
#include <string>
#include <string_view>

namespace mv::touch {

// Sizes of the libraries' buffers.
inline constexpr std::size_t kKeyBufferSize = 256;
inline constexpr std::size_t kJapaneseContextBufferSize = 6404;
inline constexpr std::size_t kResultBufferSize = 6401;
inline constexpr std::size_t kHeadWordBufferSize = 256;

// What one look-up found besides head word and body.
struct EntryInformation {
    std::string code;           // at most 15 bytes
    bool hasCode = false;
    std::string pronunciation;  // at most 31 bytes
};

// The English-to-Japanese result: an optional code field (0x1E … 0x1B), an
// optional pronunciation field ("*" … 0x1C), then the body. Bytes past a
// field's limit are skipped; a field without its end byte runs to the end
// and leaves the body empty. The result ends at its first NUL.
void ParseEnglishResult(std::string_view result, EntryInformation& information, std::string& body);

// The Japanese-to-English body on one line: its lines joined with ", ",
// ended by CR LF.
std::string JoinJapaneseBody(std::string_view body);

// The longest start of `text` of at most `limit` bytes that ends on a
// character boundary of code page 932 (a lead byte counts with its trail).
std::size_t CharacterPrefixLength(std::string_view text, std::size_t limit);

// The length of `key` without its last character, found by scanning from the start.
std::size_t LengthWithoutLastCharacter(std::string_view key);

// Copies `text` into a library buffer of `size` bytes with its terminator,
// cut at a character boundary when it does not fit.
void CopyToKeyBuffer(std::string_view text, char* buffer, std::size_t size);

}  // namespace mv::touch
