/*
 * Checks the helpers that find a word's ending, skip whole characters and switch letters and
 * digits between half and full width. The first two work on bytes in which a character may take
 * two, the last on UTF-16. EndingStart also leaves diagnostic texts behind after a mismatch, which
 * are read back through a separate call.
 */
#include "engine/generation/word_endings.h"

#include <gtest/gtest.h>

#include "engine/base/diagnostic_text_buffers.h"

namespace mv {
namespace {

TEST(EndingStart, FindsTheEndingOrReportsWhyNot) {
    struct Case {
        const char* word;
        const char* ending;
        std::size_t position;
        std::uint16_t count;
    };
    // A literal such as "\x90\x48" "beru" is split because "b" and "e" are hex digits and would
    // otherwise be read into the escape.
    for (const Case& c : {
             Case{"taberu", "ru", 4, 0},
             Case{"taberu", "", 6, 0},
             Case{"u", "ru", 1, 2},                       // shorter than the ending
             Case{"\x90\x48" "beru", "ru", 4, 0},         // after a double-byte character
             Case{"\x90\x48\x82\xe9", "\x82\xe9", 2, 0},  // a double-byte ending
             Case{"ab\x90\x48u", "aru", 4, 2},            // would reach into the double-byte character
         }) {
        // No case expects 99, so a call that leaves count unwritten fails even where 0 is wanted.
        std::uint16_t count = 99;
        EXPECT_EQ(EndingStart(c.word, c.ending, count), c.position) << c.word << " / " << c.ending;
        EXPECT_EQ(count, c.count) << c.word << " / " << c.ending;
    }
}

TEST(EndingStart, AMismatchLeavesTheDiagnosticTextsAndReturnsTheEnd) {
    // Cleared first, so the texts read below can only come from the call under test.
    SetDiagnosticTexts("", "");
    std::uint16_t count = 0;
    EXPECT_EQ(EndingStart("kaku", "ru", count), 4u);
    EXPECT_EQ(count, 2);
    const DiagnosticTexts texts = CurrentDiagnosticTexts();
    EXPECT_EQ(texts.message, "In synthesis, word kaku should end with ru but ends with ku");
    EXPECT_EQ(texts.shortForm, "kaku, ru, ku");
    // A word holding "%s" is text, never a format.
    EndingStart("%s%s", "ru", count);
    EXPECT_EQ(CurrentDiagnosticTexts().shortForm, "%s%s, ru, %s");
}

TEST(AfterCharacters, CountsDoubleByteCharactersWhole) {
    struct Case {
        const char* text;
        std::size_t characters;
        const char* after;
    };
    for (const Case& c : {
             Case{"ru", 1, "u"},
             Case{"\x82\xc5}", 1, "}"},  // で}: one character, not one byte
             Case{"\x82\xc5}", 2, ""},   // a word that ended otherwise gets none of it
             Case{"}\x8d\xce", 1, "\x8d\xce"},
             Case{"ab", 5, ""},
         }) {
        EXPECT_EQ(AfterCharacters(c.text, c.characters), c.after) << c.text << " / " << c.characters;
    }
}

TEST(ApplyWidthMode, ConvertsLettersAndDigitsBothWays) {
    // Both widths are mixed so that each direction has something to change, and the hiragana
    // letter must survive both. A second pass in the same mode finds nothing left to convert and
    // returns false.
    std::u16string text = u"A1\uff22\uff12\u3042";
    EXPECT_TRUE(ApplyWidthMode(kWidthModeHalf, text));
    EXPECT_EQ(text, u"A1B2\u3042");
    EXPECT_FALSE(ApplyWidthMode(kWidthModeHalf, text));
    EXPECT_TRUE(ApplyWidthMode(kWidthModeFull, text));
    EXPECT_EQ(text, u"\uff21\uff11\uff22\uff12\u3042");
    EXPECT_FALSE(ApplyWidthMode(0, text));
    EXPECT_FALSE(ApplyWidthMode(3, text));
}

}  // namespace
}  // namespace mv
