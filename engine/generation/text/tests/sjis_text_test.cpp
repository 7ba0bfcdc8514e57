/*
 * Checks the helpers that walk, search, trim and convert code page 932 text. Such text has to be
 * read from its start, because a trail byte can have the value of an ASCII character; many cases
 * therefore use characters such as ソ (83 5C), whose second byte equals a backslash. Offsets and
 * sizes are in bytes unless a count of characters is asked for.
 */
#include <gtest/gtest.h>

#include "engine/generation/text/sjis_text.h"
#include "testsupport/cp932_text.h"

namespace mv {
namespace {

using testing::Sjis;
constexpr auto npos = std::string_view::npos;

// The result is the offset of the first invalid character, or the size of the text when there is
// none. Both give 4 for かな, with and without the stray byte after it.
TEST(SjisTextTest, InvalidCharacters) {
    struct Case {
        // A std::string with an explicit length, since one case holds a NUL.
        std::string text;
        std::size_t expected;
    };
    const std::string kana = Sjis("かな");
    const Case cases[] = {
        {kana, 4},
        {kana + "\x82", 4},             // a lone lead byte at the end
        {"a\x82 b", 1},                 // a lead byte before a non-trail byte
        {std::string("\x82\0", 2), 0},  // a lead byte before NUL
        {"\x82\x7F", 0},                // 0x7F is no trail byte
        {"", 0},
        {"ab\xA0", 3},                  // half-width and stray high bytes are one-byte characters
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, FindInvalidSjisChar(c.text)) << c.text.size();
}

TEST(SjisTextTest, CountsAndBoundaries) {
    const std::string text = Sjis("aかb");  // a 82 A9 b
    // Two characters, "a" and か, take 1 + 2 bytes; asking for nine gives the four bytes there are.
    EXPECT_EQ(3u, SjisByteCount(text, 2));
    EXPECT_EQ(4u, SjisByteCount(text, 9));
    EXPECT_EQ(1u, SjisByteCount(std::string("a\0b", 3), 5)) << "stops at NUL";

    // A start value that no check expects, so the 2 below must have been written by the call.
    std::size_t count = 99;
    EXPECT_TRUE(SjisIsWholeChars(text, 3, count));
    EXPECT_EQ(2u, count);
    EXPECT_FALSE(SjisIsWholeChars(text, 2, count)) << "inside か";
    EXPECT_FALSE(SjisIsWholeChars(text, 6, count)) << "past the end";
    EXPECT_TRUE(SjisIsWholeChars(text, 0, count));
    EXPECT_EQ(0u, count);
}

TEST(SjisTextTest, LastCharStart) {
    struct Case {
        std::string text;
        std::size_t expected;
    };
    const Case cases[] = {
        {"abc", 2},
        {Sjis("aか"), 1},
        {Sjis("かa"), 2},
        {Sjis("ソ"), 0},          // 83 5C: trail byte looks like a backslash
        {Sjis("ソソ"), 2},
        {Sjis("表"), 0},          // 95 5C
        {"x", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, SjisLastCharStart(c.text, c.text.size())) << c.text.size();
}

TEST(SjisTextTest, FindsWholeCharactersOnly) {
    const std::string text = Sjis("ソ\\");  // 83 5C 5C
    EXPECT_EQ(2u, SjisFindAsciiChar(text, '\\')) << "the trail byte 0x5C is not a backslash";
    EXPECT_EQ(2u, SjisFindText(text, "\\"));
    EXPECT_EQ(npos, SjisFindAsciiChar(Sjis("ソ"), '\\'));
    EXPECT_EQ(0u, SjisFindCharacter(text, Sjis("ソ")));
    EXPECT_EQ(npos, SjisFindCharacter(text, ""));
    // An empty search text is found at the end, not at 0 as with std::string::find, while an empty
    // character above is not found at all.
    EXPECT_EQ(text.size(), SjisFindText(text, ""));
    EXPECT_EQ(3u, SjisFindText(Sjis("aかき"), Sjis("き")));
    EXPECT_EQ(npos, SjisFindText("abc", "cd"));
}

TEST(SjisTextTest, DigitsAndDisplayCopies) {
    EXPECT_TRUE(IsFullWidthDigit(Sjis("０")));
    EXPECT_TRUE(IsFullWidthDigit(Sjis("９x")));
    EXPECT_FALSE(IsFullWidthDigit(Sjis("Ａ")));
    EXPECT_FALSE(IsFullWidthDigit("\x82"));
    EXPECT_EQ(Sjis("３{-}４"), ToFullWidthDigitsText("3-4"));
    EXPECT_EQ(Sjis("か１"), ToFullWidthDigitsText(Sjis("か1")));

    const std::string long100(100, '7');
    // 103 bytes are cut to the first 100, and the digits stay ASCII.
    EXPECT_EQ(long100 + "...", ToFullWidthDigitsText(long100 + "-12")) << "long texts are cut, not converted";
    // 101 bytes: a cut at 100 would split か, so only the 99 letters are kept.
    const std::string split = std::string(99, 'a') + Sjis("か");
    EXPECT_EQ(std::string(99, 'a') + "...", ToFullWidthDigitsText(split)) << "no half character before the dots";
}

TEST(SjisTextTest, BlanksAndTrimming) {
    EXPECT_TRUE(IsBlankText(Sjis("　　")));
    EXPECT_TRUE(IsBlankText(" \t" + Sjis("　")));
    EXPECT_TRUE(IsBlankText(""));
    EXPECT_FALSE(IsBlankText(Sjis(" あ ")));
    EXPECT_FALSE(IsBlankText("\x81"));
    EXPECT_EQ(Sjis("か な"), CopyTrimmed(Sjis("　 か な\t　")));
    // The full-width space is 81 40, so a trim that looked at the last byte alone would cut ァ in
    // half.
    EXPECT_EQ(Sjis("ァ"), CopyTrimmed(Sjis("ァ")) ) << "83 40 is no full-width space";
    EXPECT_EQ(Sjis("ァ"), CopyTrimmed(Sjis("ァ ")));
    EXPECT_EQ("", CopyTrimmed(Sjis(" 　 ")));
}

}  // namespace
}  // namespace mv
