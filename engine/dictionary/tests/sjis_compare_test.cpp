/*
 * Checks the Shift-JIS string helpers on short literals, most of them in tables of two strings and
 * the expected answer. ASCII letters are compared without regard to case, while the trail byte of
 * a double-byte character is left as it is, even when its value is that of an ASCII letter. The
 * same byte pairs therefore come back in test after test. Each test calls the helpers directly and
 * shares only constants.
 */
#include "engine/dictionary/sjis_compare.h"

#include <gtest/gtest.h>


namespace mv {
namespace {

// Reduces a comparison result to -1, 0 or 1, so the table fixes only the direction: 32 and 1 both
// become 1.
int Sign(int value) { return (value > 0) - (value < 0); }

// Double-byte characters whose trail bytes look like ASCII capitals.
const char kSjisTrailA[] = "\x83\x41";  // trail byte 'A'
const char kSjisTrailZ[] = "\x83\x5A";  // trail byte 'Z'
const char kSjisTrailLowerA[] = "\x83\x61";  // trail byte 'a'

struct Ordered {
    const char* a;
    const char* b;
    int sign;
};

TEST(SjisCompare, WholeStringOrder) {
    const Ordered cases[] = {
        {"Apple", "apple", 0},
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"PARIS", "paris", 0},
        {"a[", "aZ", -1},  // Z folds to z, which sorts after the bracket
        {kSjisTrailA, kSjisTrailLowerA, -1},  // trail bytes never fold
        {kSjisTrailA, kSjisTrailA, 0},
        {kSjisTrailZ, "\x83z", -1},
        {"\x83\x41x", "\x83\x41X", 0},  // folding resumes after the character
        {"A\x83", "a\x83", 0},
    };
    for (const Ordered& c : cases) {
        EXPECT_EQ(Sign(StrICmpSJIS(c.a, c.b)), c.sign) << c.a << " / " << c.b;
    }
}

TEST(SjisCompare, BoundedAndRangeForms) {
    EXPECT_EQ(StrNICmpSJIS("Apples", "APPLE", 5), 0);
    EXPECT_GT(StrNICmpSJIS("Apples", "APPLE", 6), 0);
    EXPECT_EQ(StrNICmpSJIS("abc", "xyz", 0), 0);
    EXPECT_LT(StrNICmpSJIS("ab", "abc", 3), 0);
    // The bound counts bytes: 2 covers the lead byte and the trail byte, and the trail bytes 0x41
    // and 0x61 differ.
    EXPECT_NE(StrNICmpSJIS(kSjisTrailA, kSjisTrailLowerA, 2), 0);

    const char* empty = "";
    const char* word = "word";
    EXPECT_EQ(CompareRangesNoCaseSJIS(empty, empty, word, word + 4), -1);
    EXPECT_EQ(CompareRangesNoCaseSJIS(word, word + 4, empty, empty), 1);
    EXPECT_EQ(CompareRangesNoCaseSJIS(empty, empty, empty, empty), 0);
    const char* upper = "WORDS";
    EXPECT_EQ(CompareRangesNoCaseSJIS(word, word + 4, upper, upper + 4), 0);
    // Four letters match and the first range ends, so the shorter range sorts first.
    EXPECT_EQ(CompareRangesNoCaseSJIS(word, word + 4, upper, upper + 5), -1);
    EXPECT_NE(CompareRangesNoCaseSJIS(kSjisTrailA, kSjisTrailA + 2, kSjisTrailLowerA, kSjisTrailLowerA + 2), 0);
}

struct Lowered {
    const char* a;
    const char* b;
    bool equal;
};

TEST(SjisCompare, EqualsAsLowercase) {
    const Lowered cases[] = {
        {"The", "the", true},
        {"the", "The", false},
        {"the", "then", false},
        {"", "", true},
        // Only the lead byte of a double-byte character is compared.
        {"\x83\x41X", "\x83\x61x", true},
        {"\x84\x41", "\x83\x41", false},
    };
    for (const Lowered& c : cases) EXPECT_EQ(EqualsAsLowercaseSJIS(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_TRUE(EqualsAsLowercaseSJIS("The", std::string("the")));
    // This string is four bytes long with its NUL, so it differs from "The" although its visible
    // text is equal.
    EXPECT_FALSE(EqualsAsLowercaseSJIS("The", std::string("the\0", 4)));
}

TEST(SjisCompare, FirstWord) {
    EXPECT_TRUE(FirstWordEqualsLowercase("Look up", "look"));
    EXPECT_TRUE(FirstWordEqualsLowercase("LOOK", "look\tat"));
    EXPECT_FALSE(FirstWordEqualsLowercase("Looks", "look"));
    EXPECT_FALSE(FirstWordEqualsLowercase("look", "Look"));
}

TEST(SjisCompare, SuffixNeverStartsOnATrailByte) {
    const char* text = "ab\x83\x41";
    EXPECT_EQ(FindSuffixSJIS(text, "A"), nullptr);  // 'A' is the trail byte
    EXPECT_EQ(FindSuffixSJIS(text, "\x83\x41"), text + 2);
    // An empty suffix matches at the terminator, after two letters and one two-byte character.
    EXPECT_EQ(FindSuffixSJIS(text, ""), text + 4);
    EXPECT_STREQ(FindSuffixSJIS("{stem}-", "}-"), "}-");
    EXPECT_EQ(FindSuffixSJIS("ab", "abc"), nullptr);
}

}  // namespace
}  // namespace mv
