#pragma once
// flex scans bytes; the English scanner's rules are written over UTF-16
// units. Every unit is mapped to one byte that stands for its class, flex
// scans the class bytes, and each lexeme's text is read back from the units
// at the same offsets.
//
// ASCII units are their own class. The other classes:

#include <cstdint>

namespace mv::english_scanner {

enum : std::uint8_t {
    kOtherNonBlank = 0x80,    // any unit of no class below that counts as non-blank
    kLatin1Control = 0x81,    // U+0081-U+00FF units of no class below (not non-blank)
    kLatin1Bullet = 0x82,     // U+0095
    kLatin1Dash = 0x83,       // U+0096, U+0097
    kMiddleDot = 0x84,        // U+00B7
    kInvertedQuestion = 0x85, // U+00BF
    kLatin1Letter = 0x86,     // U+00C0-U+00FF
    kLatinLetter = 0x87,      // U+0100-U+024F, U+0300-U+036F, U+1E00-U+1EFF, U+FB00-U+FB4F
    kFirstScriptBlock = 0x88, // 29 script blocks, each a class of its own, up to 0xA4
    kModifierLetter = 0xA5,   // U+02B0-U+02BB, U+02BD-U+02FF
    kModifierApostrophe = 0xA6,  // U+02BC
    kSpecials = 0xA7,         // U+FFF0-U+FFFF
    kByteOrderMark = 0xA8,    // U+FEFF
    kGeneralSymbol = 0xA9,    // U+201A, U+201B, U+201E-U+2021, U+2024-U+2FFF
    kCJKPunctuation = 0xAA,   // U+3001-U+303F
    kCJK = 0xAB,              // kana, CJK ideographs and their compatibility and width forms
    kLeftSingleQuote = 0xAC,  // U+2018
    kRightSingleQuote = 0xAD, // U+2019
    kLeftDoubleQuote = 0xAE,  // U+201C
    kRightDoubleQuote = 0xAF, // U+201D
    kUnicodeDash = 0xB0,      // U+2010-U+2015
    kUnicodeBullet = 0xB1,    // U+2022, U+2023
    kIdeographicSpace = 0xB2, // U+3000
};

std::uint8_t ClassOf(char16_t unit);

}  // namespace mv::english_scanner
