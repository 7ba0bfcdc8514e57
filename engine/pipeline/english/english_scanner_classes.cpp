/*
 * Turns a UTF-16 unit into the one-byte class that the scanner's rules are written over. The
 * compiler expands a short list of ranges into a table with one entry for each of the 65,536
 * units, and a lookup is then a single array read. The order of the range list carries meaning,
 * since the broad ranges come first and narrower ones replace parts of them. The two halves of a
 * surrogate pair are looked up separately and both get the same class.
 */
#include "engine/pipeline/english/english_scanner_classes.h"

#include <array>

namespace mv::english_scanner {
namespace {

// Both ends are inclusive, so a range for a single unit repeats it in first and last.
struct Range {
    char16_t first;
    char16_t last;
    std::uint8_t cls;
};

// Later ranges override earlier ones.
constexpr Range kRanges[] = {
    {0x0080, 0xFFFF, kOtherNonBlank},
    {0x0081, 0x00FF, kLatin1Control},
    {0x0095, 0x0095, kLatin1Bullet},
    {0x0096, 0x0097, kLatin1Dash},
    {0x00B7, 0x00B7, kMiddleDot},
    {0x00BF, 0x00BF, kInvertedQuestion},
    {0x00C0, 0x00FF, kLatin1Letter},
    {0x0100, 0x024F, kLatinLetter},
    {0x0300, 0x036F, kLatinLetter},
    {0x1E00, 0x1EFF, kLatinLetter},
    {0xFB00, 0xFB4F, kLatinLetter},
    // Script blocks: a run of units of one block is one word.
    {0x0250, 0x02AF, kFirstScriptBlock + 0},
    {0x0370, 0x03FF, kFirstScriptBlock + 1},
    {0x0400, 0x04FF, kFirstScriptBlock + 2},
    {0x0530, 0x058F, kFirstScriptBlock + 3},
    {0x0590, 0x05FF, kFirstScriptBlock + 4},
    {0x0600, 0x06FF, kFirstScriptBlock + 5},
    {0x0900, 0x097F, kFirstScriptBlock + 6},
    {0x0980, 0x09FF, kFirstScriptBlock + 7},
    {0x0A00, 0x0A7F, kFirstScriptBlock + 8},
    {0x0A80, 0x0AFF, kFirstScriptBlock + 9},
    {0x0B00, 0x0B7F, kFirstScriptBlock + 10},
    {0x0B80, 0x0BFF, kFirstScriptBlock + 11},
    {0x0C00, 0x0C7F, kFirstScriptBlock + 12},
    {0x0C80, 0x0CFF, kFirstScriptBlock + 13},
    {0x0D00, 0x0D7F, kFirstScriptBlock + 14},
    {0x0E00, 0x0E7F, kFirstScriptBlock + 15},
    {0x0E80, 0x0EFF, kFirstScriptBlock + 16},
    {0x0F00, 0x0FBF, kFirstScriptBlock + 17},
    {0x10A0, 0x10FF, kFirstScriptBlock + 18},
    {0x1F00, 0x1FFF, kFirstScriptBlock + 19},
    {0x3100, 0x312F, kFirstScriptBlock + 20},
    {0x3130, 0x318F, kFirstScriptBlock + 21},
    {0xAC00, 0xD7A3, kFirstScriptBlock + 22},
    {0xFB50, 0xFDFF, kFirstScriptBlock + 23},
    {0xFE20, 0xFE2F, kFirstScriptBlock + 24},
    {0xFE50, 0xFE6F, kFirstScriptBlock + 25},
    {0xFE70, 0xFEFF, kFirstScriptBlock + 26},
    {0xD800, 0xDFFF, kFirstScriptBlock + 27},
    {0xE000, 0xF8FF, kFirstScriptBlock + 28},
    {0x02B0, 0x02BB, kModifierLetter},
    {0x02BD, 0x02FF, kModifierLetter},
    {0x02BC, 0x02BC, kModifierApostrophe},
    {0xFFF0, 0xFFFF, kSpecials},
    {0xFEFF, 0xFEFF, kByteOrderMark},
    {0x201A, 0x201B, kGeneralSymbol},
    {0x201E, 0x2021, kGeneralSymbol},
    {0x2024, 0x2FFF, kGeneralSymbol},
    {0x3001, 0x303F, kCJKPunctuation},
    {0x3040, 0x30FF, kCJK},
    {0x3190, 0x319F, kCJK},
    {0x3200, 0x33FF, kCJK},
    {0x4E00, 0x9FFF, kCJK},
    {0xF900, 0xFAFF, kCJK},
    {0xFE30, 0xFE4F, kCJK},
    {0xFF00, 0xFFEF, kCJK},
    {0x2018, 0x2018, kLeftSingleQuote},
    {0x2019, 0x2019, kRightSingleQuote},
    {0x201C, 0x201C, kLeftDoubleQuote},
    {0x201D, 0x201D, kRightDoubleQuote},
    {0x2010, 0x2015, kUnicodeDash},
    {0x2022, 0x2023, kUnicodeBullet},
    {0x3000, 0x3000, kIdeographicSpace},
};

constexpr std::array<std::uint8_t, 0x10000> BuildTable() {
    std::array<std::uint8_t, 0x10000> table{};
    // ASCII units stand for themselves, which keeps the classes from 0x80 upwards free for
    // everything else.
    for (unsigned unit = 0; unit < 0x80; ++unit) {
        table[unit] = static_cast<std::uint8_t>(unit);
    }
    // U+00E9 is written three times: kOtherNonBlank, then kLatin1Control, then kLatin1Letter,
    // which stays. Moving a broad range below a narrow one would wipe out the narrow one.
    for (const Range& range : kRanges) {
        // The counter is wider than char16_t because some ranges end at 0xFFFF; a 16-bit counter
        // would wrap to 0 there and the loop would not end.
        for (unsigned unit = range.first; unit <= range.last; ++unit) {
            table[unit] = range.cls;
        }
    }
    return table;
}

// Built by the compiler, so it is in place before any code runs.
constexpr std::array<std::uint8_t, 0x10000> kTable = BuildTable();

}  // namespace

// No bounds check is needed, as a char16_t cannot exceed the last index, 0xFFFF.
std::uint8_t ClassOf(char16_t unit) { return kTable[unit]; }

}  // namespace mv::english_scanner
