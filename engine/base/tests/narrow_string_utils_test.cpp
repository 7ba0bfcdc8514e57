// Narrow (code page 932) string helpers.

#include <gtest/gtest.h>

#include "engine/base/narrow_string_utils.h"

namespace mv {
namespace {

// Shift-JIS double-byte characters whose second byte is in the ASCII range:
// 0x83 0x5C (trail "\"), 0x83 0x41 (trail "A"), 0x83 0x61 (trail "a").
const std::string kTrailBackslash = "\x83\x5C";
const std::string kTrailA = "\x83\x41";
// Differs from kTrailA only by 0x20 in the second byte, the distance between small and capital
// ASCII letters: 0x61 against 0x41.
const std::string kTrailLowerA = "\x83\x61";

TEST(NarrowSuffix, RespectsDoubleByteBoundariesForOneByteSuffixes) {
    struct Case {
        std::string text, suffix;
        bool endsWith, endsWithNoCase;
    };
    // kTrailA ends in the byte 0x41, but that byte is half of a character, so "A" is no suffix of
    // it. With a real "A" behind it the answer is true. An empty suffix fits any of these texts.
    const Case cases[] = {
        {"words", "words", true, true},
        {"word", "words", false, false},
        {"dogs", "s", true, true},
        {"DOGS", "s", false, true},
        {"x" + kTrailBackslash, "\\", false, false},
        {kTrailA, "A", false, false},
        {kTrailA + "A", "A", true, true},
        // A suffix of two bytes is not checked for a boundary.
        {kTrailBackslash + "s", "\\s", true, true},
        {"ab", "", true, true},
        {"", "a", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text) + " / " + ::testing::PrintToString(c.suffix));
        EXPECT_EQ(EndsWith(c.text, c.suffix), c.endsWith);
        EXPECT_EQ(EndsWithNoCase(c.text, c.suffix), c.endsWithNoCase);
    }
}

TEST(AsciiEqualNoCase, FoldsOnlyAsciiLetters) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    // "[" is 0x5B and "{" is 0x7B, as far apart as a letter and its capital, so folding by that
    // bit alone would wrongly call them equal. Texts of different length are never equal, even
    // when one begins with the other.
    const Case cases[] = {
        {"DicTionary", "DICTIONARY", true},   {"abc", "abcd", false},
        {"\xE0\x40", "\xE1\x40", false},
        {"[", "{", false},                    {"a-b", "A-B", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " / " + ::testing::PrintToString(c.b));
        EXPECT_EQ(AsciiEqualNoCase(c.a, c.b), c.equal);
    }
}

TEST(NarrowCase, LowerCasingLeavesTrailBytesAloneUpperCasingDoesNot) {
    std::string lower = "AB" + kTrailA + "CD";
    // The second argument is the index to start from: "A" at 0 is left alone and "B" is the first
    // letter changed.
    MakeLowerNarrow(lower, 1);
    EXPECT_EQ(lower, "Ab" + kTrailA + "cd");

    // No byte is skipped here: the second byte 0x61 turns into 0x41, which makes kTrailLowerA into
    // kTrailA.
    std::string upper = "ab" + kTrailLowerA + "cd";
    MakeUpperNarrow(upper, 0);
    EXPECT_EQ(upper, "AB" + kTrailA + "CD");

    // The array holds five characters and the closing NUL. The call gets no length, so the NUL in
    // the middle ends its work and "CD" keeps its capitals.
    char buffer[] = "AB\0CD";
    MakeLowerNarrow(buffer, 0);
    EXPECT_EQ(std::string(buffer, 5), std::string("ab\0CD", 5)) << "stops at a NUL";

    // A lead byte at the very end has no second byte to skip.
    std::string lone = "A\x83";
    MakeLowerNarrow(lone, 0);
    EXPECT_EQ(lone, "a\x83");
}

TEST(NarrowWhiteSpace, TrimsAndCollapses) {
    // Each trim touches its own side only; the space at the other end stays.
    EXPECT_EQ(TrimLeadingSpaceNarrow(" \t\r\nword "), "word ");
    EXPECT_EQ(TrimTrailingSpaceNarrow(" word \v\f"), " word");
    EXPECT_EQ(TrimTrailingSpaceNarrow("word\xA0"), "word\xA0") << "0x80 and above are never space";
    // A run of white space becomes one space, at the ends as well: collapsing does not trim, so
    // callers who want no outer spaces must do both.
    EXPECT_EQ(CollapseWhiteSpaceNarrow("  one\t  two \n"), " one two ");
    EXPECT_EQ(CollapseWhiteSpaceNarrow(kTrailA + " \t" + kTrailA), kTrailA + " " + kTrailA);
}

TEST(NarrowWords, NextWordWalksAndStopsAtTheEnd) {
    const std::string text = "  first second\t" + kTrailA + "x ";
    const char* cursor = text.c_str();
    EXPECT_EQ(NextWord(cursor), "first");
    // The cursor stops on the space behind the word, not on the next word; the following call
    // skips that space itself.
    EXPECT_EQ(*cursor, ' ');
    EXPECT_EQ(NextWord(cursor), "second");
    EXPECT_EQ(NextWord(cursor), kTrailA + "x");
    // At the end the answer is an empty word and the cursor rests on the NUL, so a loop may stop
    // at the first empty result.
    EXPECT_EQ(NextWord(cursor), "");
    EXPECT_EQ(*cursor, '\0');

    const char* blank = " \t ";
    const char* start = blank;
    EXPECT_EQ(NextWord(start), "");
    // Skipping the three blanks moves the cursor even though no word was found.
    EXPECT_EQ(start, blank + 3);
}

TEST(NarrowWords, WordsCountedFromTheEnd) {
    struct Case {
        std::string text;
        int n;
        std::string word;
    };
    // Counting starts at 0 for the last word, and white space behind it is no word. An index
    // beyond the first word gives an empty string, not an error.
    const Case cases[] = {
        {"alpha beta gamma", 0, "gamma"}, {"alpha beta gamma", 1, "beta"},
        {"alpha beta gamma", 2, "alpha"}, {"alpha beta gamma", 5, ""},
        {"alpha beta gamma  \t", 1, "beta"}, {"   ", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " n=" + std::to_string(c.n));
        EXPECT_EQ(NthWordFromEnd(c.text, c.n), c.word);
    }

    std::string rest = "untouched";
    EXPECT_EQ(SplitOffLastWord("one two  ", rest), "two");
    // The rest keeps the space that stood before the word; only the word and the white space
    // behind it are gone.
    EXPECT_EQ(rest, "one ");
    EXPECT_EQ(SplitOffLastWord(" \t", rest), "");
    // Without a word the rest is emptied rather than left at its old value.
    EXPECT_EQ(rest, "");
}

}  // namespace
}  // namespace mv
