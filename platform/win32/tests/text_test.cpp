/*
 * Runs the string helpers against tables of expected results: case-folding comparison, width, kana
 * and case mapping, and character types. A table row is a small struct, its PrintTo labels the row
 * when it fails, and a TEST_P body runs once per row. The plain TESTs next to each table take what
 * does not fit a row, such as counts, null text, a length of -1, short buffers and the last error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/text.h"

namespace {

// The comparisons promise only the sign of their result, so it is reduced to -1, 0 or 1 before it
// is checked: -32 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

struct CompareCase {
    const char* a;
    const char* b;
    int sign;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.a << " vs " << c.b; }

class CaseInsensitive : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CaseInsensitive, FoldsOnlyAsciiLetters) {
    const auto& c = GetParam();
    EXPECT_EQ(Sign(lstrcmpiA(c.a, c.b)), c.sign);
    EXPECT_EQ(Sign(_stricmp(c.a, c.b)), c.sign);
    // Widens byte by byte without decoding, so the two bytes of a UTF-8 letter become two units.
    // Both sides are widened alike, which keeps their order and lets one expected sign serve the
    // narrow and wide forms.
    const std::u16string a(c.a, c.a + std::char_traits<char>::length(c.a));
    const std::u16string b(c.b, c.b + std::char_traits<char>::length(c.b));
    EXPECT_EQ(Sign(lstrcmpiW(a.c_str(), b.c_str())), c.sign);
    EXPECT_EQ(Sign(_wcsicmp(a.c_str(), b.c_str())), c.sign);
}

// Two rows fix the direction of folding. "Z" sorts after "_" (0x5F) only as "z" (0x7A), not as
// 0x5A, and "[" (0x5B) sorts before "a" only if letters fold to lower case. The UTF-8 bytes of É
// and é stay different because they are not ASCII.
INSTANTIATE_TEST_SUITE_P(Cases, CaseInsensitive,
                         ::testing::Values(CompareCase{"RegServer", "regserver", 0}, CompareCase{"a", "B", -1},
                                           CompareCase{"Unreg", "unregserver", -1}, CompareCase{"[", "a", -1},
                                           CompareCase{"\xc3\x89", "\xc3\xa9", -1}, CompareCase{"", "", 0},
                                           CompareCase{"Z", "_", 1}));

TEST(CaseInsensitive, BoundedFormsStopAtTheCountAndNullIsEmpty) {
    // "Embedding" has nine letters, so a count of 9 stops just before X and Y, and 10 reaches
    // them.
    EXPECT_EQ(_strnicmp("EmbeddingX", "embeddingY", 9), 0);
    EXPECT_NE(_strnicmp("EmbeddingX", "embeddingY", 10), 0);
    EXPECT_EQ(_wcsnicmp(u"ABc", u"abD", 2), 0);
    EXPECT_EQ(lstrcmpiA(nullptr, ""), 0);
    EXPECT_EQ(lstrlenW(u"日本語"), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    char copy[4];
    // The size counts the terminator: 4 leaves room for three characters and the NUL.
    lstrcpynA(copy, "abcdef", 4);
    EXPECT_STREQ(copy, "abc");
}

struct MapCase {
    DWORD flags;
    std::u16string in;
    std::u16string out;
};

// Standard streams have no output operator for UTF-16 strings, so a row is labelled by its flags
// alone.
void PrintTo(const MapCase& c, std::ostream* os) { *os << std::hex << "flags " << c.flags; }

class MapString : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapString, MapsWidthKanaAndCase) {
    const auto& c = GetParam();
    // The first call asks for the size, because mapping can change the length: ｶﾞ is two units and
    // becomes the single ガ, while が becomes two half-width units. The explicit input length leaves
    // the NUL out of the count.
    const int size = LCMapStringW(LOCALE_JAPANESE, c.flags, c.in.data(), static_cast<int>(c.in.size()), nullptr, 0);
    ASSERT_GT(size, 0);
    // The buffer has exactly the reported size, so a second call that needed more than the first
    // one announced would fail.
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    EXPECT_EQ(LCMapStringW(LOCALE_JAPANESE, c.flags, c.in.data(), static_cast<int>(c.in.size()), out.data(), size),
              size);
    EXPECT_EQ(out, c.out);
}

// Unlike the comparisons, case mapping here reaches past ASCII, to é and the full-width ｘ. Half
// width alone leaves hiragana as it is; it takes LCMAP_KATAKANA as well to turn ひらがな into five
// half-width units. Kanji pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapString,
    ::testing::Values(MapCase{LCMAP_FULLWIDTH, u"abc 12~\\", u"ａｂｃ　１２～＼"},
                      MapCase{LCMAP_HALFWIDTH, u"ＡＢＣ　１２３", u"ABC 123"},
                      MapCase{LCMAP_FULLWIDTH, u"ｶﾞｷﾞﾊﾟｳﾞｱｰ｡", u"ガギパヴアー。"},
                      MapCase{LCMAP_FULLWIDTH, u"ｶﾟﾞ", u"カ゜゛"},  // marks that join nothing stand alone
                      MapCase{LCMAP_HALFWIDTH, u"ガギパヴアー。", u"ｶﾞｷﾞﾊﾟｳﾞｱｰ｡"},
                      MapCase{LCMAP_HALFWIDTH, u"ひらがな漢字", u"ひらがな漢字"},
                      MapCase{LCMAP_HALFWIDTH | LCMAP_KATAKANA, u"ひらがな", u"ﾋﾗｶﾞﾅ"},
                      MapCase{LCMAP_FULLWIDTH | LCMAP_HIRAGANA, u"ｶﾀｶﾅ", u"かたかな"},
                      MapCase{LCMAP_KATAKANA, u"ひらがなゝ", u"ヒラガナヽ"},
                      MapCase{LCMAP_UPPERCASE, u"abcｘé日", u"ABCＸÉ日"},
                      MapCase{LCMAP_LOWERCASE | LCMAP_HALFWIDTH, u"ＡＢ", u"ab"}));

TEST(MapString, RejectsContradictoryFlagsAndShortBuffers) {
    WCHAR out[4];
    EXPECT_EQ(LCMapStringW(LOCALE_JAPANESE, LCMAP_HALFWIDTH | LCMAP_FULLWIDTH, u"a", 1, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // With -1 the NUL is mapped too, so "abcde" needs six units and the four available are too
    // few.
    EXPECT_EQ(LCMapStringW(LOCALE_JAPANESE, LCMAP_FULLWIDTH, u"abcde", -1, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(LCMapStringW(LOCALE_JAPANESE, LCMAP_FULLWIDTH, u"ab", -1, nullptr, 0), 3) << "-1 counts the NUL";
}

TEST(MapString, NarrowFormUsesCodePage932ForJapanese) {
    char out[8] = {};
    // The literal is split so that the A is not read as a further digit of the hex escape. Two
    // input bytes become two double-byte characters, four bytes in all.
    const int size = LCMapStringA(LOCALE_JAPANESE, LCMAP_FULLWIDTH, "\xb1" "A", 2, out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(size)), "\x83\x41\x82\x60");  // アＡ
}

// One character with the bits its type must and must not have. Bits named in neither mask are not
// checked.
struct TypeCase {
    char16_t c;
    DWORD infoType;
    WORD set;    // bits that must be on
    WORD clear;  // bits that must be off
};

void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << std::hex << "U+" << static_cast<unsigned>(c.c) << " type " << c.infoType;
}

class StringType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(StringType, ClassifiesCharacters) {
    const auto& c = GetParam();
    WORD type = 0;
    // Passes a single unit with length 1, so no terminator is needed after it.
    ASSERT_TRUE(GetStringTypeW(c.infoType, &c.c, 1, &type));
    EXPECT_EQ(type & c.set, c.set);
    EXPECT_EQ(type & c.clear, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringType,
    ::testing::Values(TypeCase{u'A', CT_CTYPE1, C1_UPPER | C1_ALPHA | C1_XDIGIT, C1_LOWER | C1_SPACE},
                      TypeCase{u'7', CT_CTYPE1, C1_DIGIT, C1_ALPHA},
                      TypeCase{u'\t', CT_CTYPE1, C1_SPACE | C1_CNTRL | C1_BLANK, C1_ALPHA},
                      TypeCase{u'\u3000', CT_CTYPE1, C1_SPACE, C1_ALPHA},  // the ideographic space
                      TypeCase{u'\u2003', CT_CTYPE1, C1_SPACE, 0},
                      TypeCase{u'日', CT_CTYPE1, C1_ALPHA | C1_DEFINED, C1_SPACE | C1_PUNCT},
                      TypeCase{u'、', CT_CTYPE1, C1_PUNCT, C1_SPACE},
                      TypeCase{u'Ａ', CT_CTYPE3, C3_FULLWIDTH | C3_ALPHA, C3_HALFWIDTH},
                      TypeCase{u'A', CT_CTYPE3, C3_HALFWIDTH | C3_ALPHA, C3_FULLWIDTH},
                      TypeCase{u'日', CT_CTYPE3, C3_IDEOGRAPH | C3_FULLWIDTH, C3_KATAKANA},
                      TypeCase{u'ｱ', CT_CTYPE3, C3_KATAKANA | C3_HALFWIDTH, C3_FULLWIDTH},
                      TypeCase{u'あ', CT_CTYPE3, C3_HIRAGANA | C3_FULLWIDTH, C3_KATAKANA},
                      TypeCase{u'１', CT_CTYPE3, C3_FULLWIDTH, C3_IDEOGRAPH}));

TEST(StringType, MinusOneIncludesTheTerminatorAndOnlyOneTypeAtATime) {
    // The 0xFFFF fill makes the terminator's check count: types[2] can lose its alpha and space
    // bits only if the call wrote that entry.
    WORD types[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, u"a ", -1, types));
    EXPECT_NE(types[1] & C1_SPACE, 0);
    EXPECT_EQ(types[2] & (C1_ALPHA | C1_SPACE), 0);
    // The types share bit values, for instance C1_UPPER and C3_NONSPACING are both 0x0001, so one
    // result word cannot hold two types at once.
    EXPECT_FALSE(GetStringTypeW(CT_CTYPE1 | CT_CTYPE3, u"a", 1, types));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace
