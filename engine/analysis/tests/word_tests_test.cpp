// Width folding of letters and digits, the common-word list and the
// comparisons that ignore ASCII case.

#include <gtest/gtest.h>

#include <string>

#include "engine/analysis/alphanumeric_width.h"
#include "engine/analysis/word_tests.h"

namespace mv {
namespace {

struct WidthCase {
    std::u16string text;
    std::u16string half;  // after ToHalfWidthAlphanumerics
    std::u16string full;  // after ToFullWidthAlphanumerics
};

TEST(AlphanumericWidth, FoldsLettersAndDigitsOnly) {
    const WidthCase cases[] = {
        {u"\uFF21\uFF22\uFF11", u"AB1", u"\uFF21\uFF22\uFF11"},
        {u"AB1", u"AB1", u"\uFF21\uFF22\uFF11"},
        {u"\uFF41z9", u"az9", u"\uFF41\uFF5A\uFF19"},
        // Kana, kanji, symbols and blanks are never changed.
        {u"\u3042\u30A2\uFF71\u6F22", u"\u3042\u30A2\uFF71\u6F22", u"\u3042\u30A2\uFF71\u6F22"},
        {u"\uFF21-\u3000!", u"A-\u3000!", u"\uFF21-\u3000!"},
        {u"", u"", u""},
    };
    for (const WidthCase& c : cases) {
        std::u16string half = c.text;
        // The return value reports whether anything changed: AB1 must give false from the
        // half-width fold and true from the full-width one.
        EXPECT_EQ(ToHalfWidthAlphanumerics(half), c.half != c.text);
        EXPECT_EQ(half, c.half);
        std::u16string full = c.text;
        EXPECT_EQ(ToFullWidthAlphanumerics(full), c.full != c.text);
        EXPECT_EQ(full, c.full);
    }
}

TEST(CommonWords, ListedWordsInAnyCase) {
    for (const char* word : {"the", "THE", "The", "oughtn", "i", "Didn", "somewhere"}) {
        EXPECT_TRUE(IsCommonWord(word)) << word;
    }
    // Only a whole word matches, neither the front of one (th) nor one with a blank at its end.
    for (const char* word : {"oughtnt", "th", "", "zebra", "the "}) EXPECT_FALSE(IsCommonWord(word)) << word;
    EXPECT_TRUE(IsCommonWordW(u"Because"));
    EXPECT_FALSE(IsCommonWordW(u"\uFF54\uFF48\uFF45"));  // full-width "the"
    CommonWordList list;
    const CommonEnglishWords& words = list;
    EXPECT_TRUE(words.Contains(u"YESTERDAY"));
    EXPECT_FALSE(words.Contains(u"tomorrows"));
}

TEST(IgnoreCaseComparisons, FoldOnlyAsciiLetters) {
    EXPECT_TRUE(EqualsIgnoreCaseW(u"Mr", u"MR"));
    EXPECT_FALSE(EqualsIgnoreCaseW(u"Mr", u"Mrs"));
    EXPECT_FALSE(EqualsIgnoreCaseW(u"caf\u00E9", u"CAF\u00C9"));
    EXPECT_TRUE(EqualsIgnoreCase("Etc.", "ETC."));
    // A0 and 80 differ by just the bit that parts a from A, yet neither byte is an ASCII letter.
    EXPECT_FALSE(EqualsIgnoreCase("\x82\xA0", "\x82\x80"));
    EXPECT_FALSE(EqualsIgnoreCase("[", "{"));  // they differ by the case bit but are no letters

    struct NCase {
        const char* a;
        const char* b;
        std::uint16_t n;
        bool equal;
    };
    // The count caps the comparison: colour and COLOR agree for 4 characters and part at the
    // fifth. A string that ends earlier stops it, so ab equals AB at 10 but not abc; 0 compares
    // nothing, and even x and y are equal.
    const NCase cases[] = {
        {"colour", "COLOR", 4, true}, {"colour", "COLOR", 5, false}, {"ab", "AB", 10, true},
        {"ab", "abc", 10, false},     {"", "", 3, true},             {"x", "y", 0, true},
    };
    for (const NCase& c : cases) EXPECT_EQ(EqualsIgnoreCaseN(c.a, c.b, c.n), c.equal) << c.a << " " << c.b << " " << c.n;
}

TEST(WordSets, FromANullTerminatedList) {
    // Mr is listed twice and kept once; nullptr ends the list and is no entry.
    const char16_t* const list[] = {u"Mr", u"Dr", u"Mr", nullptr};
    EXPECT_EQ(WordSetFromList(list), (std::set<std::u16string>{u"Dr", u"Mr"}));
    EXPECT_TRUE(WordSetFromList(nullptr).empty());
}

}  // namespace
}  // namespace mv
