// Wide (UTF-16) string helpers.

#include <gtest/gtest.h>

#include "engine/base/wide_string_utils.h"

namespace mv {
namespace {

// U+0085 and U+00A0 lie below U+0100 and are refused by the function's own range test; U+3000 and
// U+2003 are answered by the platform's character types.
TEST(WideSpace, ClassifiesLatinAndWiderUnits) {
    struct Case {
        char16_t unit;
        bool space;
    };
    for (Case c : {Case{u' ', true}, Case{u'\t', true}, Case{u'\r', true}, Case{0x0085, false},
                   Case{0x00A0, false}, Case{0x3000, true}, Case{0x2003, true}, Case{u'x', false},
                   Case{0x3042, false}}) {
        // Names the unit in a failure message, since all cases share one assertion.
        SCOPED_TRACE(static_cast<int>(c.unit));
        EXPECT_EQ(IsWideSpace(c.unit), c.space);
    }
}

TEST(WideWhiteSpace, TrimsAndCollapses) {
    EXPECT_EQ(TrimLeadingSpace(u" \u3000\tword "), u"word ");
    // Scanning back from the end stops at U+00A0, which is not a space here, so the unit stays.
    EXPECT_EQ(TrimTrailingSpace(u" word\u00A0 \n"), u" word\u00A0");
    EXPECT_EQ(CollapseWhiteSpace(u"one\t  two"), u"one two");
    // Two leading units and three trailing ones each shrink to a single U+0020.
    EXPECT_EQ(CollapseWhiteSpace(u"\u3000 a \r\n"), u" a ");
}

TEST(WideEqualNoCaseN, ComparesCountUnitsAgainstTheFirstNOfTheText) {
    struct Case {
        std::u16string buffer;
        int count;
        std::u16string text;
        int n;
        bool equal;
    };
    // "Wor" equals "Word" when n is 3, but not when n is -1, which stands for all four units. The
    // accented pair differs because only ASCII letters are folded.
    const Case cases[] = {
        {u"Word", 4, u"wORD", -1, true},
        {u"Wor", 3, u"Word", -1, false},
        {u"Wor", 3, u"Word", 3, true},
        {u"Word", 4, u"Wor", -1, false},
        {u"\u00C9t\u00E9", 3, u"\u00E9t\u00E9", -1, false},
        {u"", 0, u"", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " vs n=" << c.n);
        EXPECT_EQ(WideEqualNoCaseN(c.buffer.c_str(), c.count, c.text.c_str(), c.n), c.equal);
    }
}

TEST(WideSubstrings, LeftCharsAndCharsFrom) {
    EXPECT_EQ(LeftChars(u"abcdef", 3), u"abc");
    EXPECT_EQ(LeftChars(u"ab", 5), u"ab");
    EXPECT_EQ(CharsFrom(u"abcdef", 4), u"ef");
    EXPECT_EQ(CharsFrom(u"abc", 3), u"");
    EXPECT_EQ(CharsFrom(u"abc", 9), u"");
    // The length of 5 keeps the units after the NUL in the string. The text then counts as ending
    // at 2, so position 1 gives "b" and position 3 is already past the end.
    EXPECT_EQ(CharsFrom(std::u16string(u"ab\0cd", 5), 1), u"b") << "ends at the first NUL";
    EXPECT_EQ(CharsFrom(std::u16string(u"ab\0cd", 5), 3), u"");
}

// U+00E9 and the fullwidth U+FF41 have capitals but stay as they are. Position 5 is the "d", so
// the earlier capitals survive the second call.
TEST(WideCase, ChangesOnlyAsciiLettersFromThePosition) {
    std::u16string text = u"abc\u00E9\uFF41def";
    MakeUpperFrom(text, 1);
    EXPECT_EQ(text, u"aBC\u00E9\uFF41DEF");
    MakeLowerFrom(text, 5);
    EXPECT_EQ(text, u"aBC\u00E9\uFF41def");
}

}  // namespace
}  // namespace mv
