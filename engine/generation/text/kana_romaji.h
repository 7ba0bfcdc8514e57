#pragma once
// Kana to the engine's romanised form ("kunrei" syllables, "A".."O" for small
// vowels, "N" for ん, "Q" for っ). Only hiragana (lead byte 0x82) and
// katakana (lead bytes 0x81 and 0x83) are looked up; everything else, and
// kana that no row holds, is copied unchanged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct RomajiWithMap {
    std::string romaji;
    // One entry per romaji byte: the input offset of the character that the
    // byte begins, 0 for the bytes that continue a character's romaji.
    std::vector<std::uint16_t> positions;
};

RomajiWithMap KanaToRomaji(std::string_view text);

// The romaji; when positions is given, the map's entries are appended to it.
std::string KanaToRomajiWithMap(std::string_view text, std::vector<std::uint16_t>* positions);

// The romaji of one kana (two bytes), or null when no row holds it.
const char* RomajiOfKana(unsigned char lead, unsigned char trail);

}  // namespace mv
