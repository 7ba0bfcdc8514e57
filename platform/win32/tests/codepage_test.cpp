/*
 * Checks conversion between code page bytes and UTF-16 through both the Win32 calls and the mv
 * helpers. Two parameterized suites carry most of the data: one holds pairs that must convert
 * exactly both ways, the other malformed bytes that are replaced by default and refused in strict
 * mode. The single tests then pin down return counts, error codes, lead bytes and enumeration.
 * Where an error code matters, it is read straight after the failing call, before another call can
 * change it.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/codepage.h"

namespace {

// Converts in two calls, the first asking for the length and the second filling a string of
// exactly that length. A length of 0 becomes the marker "<failed>", which no expected text equals;
// empty input would give the marker too, since a byte count of 0 is refused.
std::u16string Wide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
    const int size = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (size == 0) return u"<failed>";
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), size),
              size);
    return out;
}

// narrow and wide must be exact images of each other. A character that is merely replaced or
// approximated in one direction does not belong here.
struct RoundTrip {
    UINT codePage;
    std::string narrow;
    std::u16string wide;
};

// gtest finds this by argument-dependent lookup and uses it to describe a failing case; the size
// is printed because the bytes may not be readable text.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << "code page " << c.codePage << ", " << c.narrow.size() << " bytes"; }

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodePageRoundTrip, ConvertsBothWays) {
    const auto& c = GetParam();
    // The strict flag matters: without it a byte that failed to map would turn into a replacement
    // character instead of failing the conversion.
    EXPECT_EQ(Wide(c.codePage, c.narrow, MB_ERR_INVALID_CHARS), c.wide);
    std::string back;
    ASSERT_TRUE(mv::TryToNarrow(c.wide, c.codePage, back));
    EXPECT_EQ(back, c.narrow);
}

// Literals are split where a hex escape would otherwise swallow the next letter, as in "\xa5"
// "cd". In the 50220 case ESC $ B switches to two-byte codes, the bytes 24 22 give あ, and ESC ( B
// switches back before the final b. All those bytes are below 0x80, so a shortcut that copies
// ASCII would wrongly pass them through.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageRoundTrip,
    ::testing::Values(
        RoundTrip{932, "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6", u"日本語の文"},
        RoundTrip{932, "ab\x83\x4a\x83\x5e\x83\x4a\x83\x69 1", u"abカタカナ 1"},
        RoundTrip{932, "\xb1\xb2\xb3\xde", u"ｱｲｳﾞ"},                 // half-width katakana
        RoundTrip{932, "\x87\x40\x81\x60\x81\x5f", u"①～＼"},         // the Windows table's choices
        RoundTrip{932, "\x80\xa0\xfd\xff", u"\u0080\uF8F0\uF8F1\uF8F3"},  // single bytes only Windows defines
        RoundTrip{932, "\xf0\x40", u"\uE000"},                        // user-defined area
        RoundTrip{1252, "caf\xe9 \x80 \x81\x8d", u"café € \u0081\u008D"},
        RoundTrip{CP_UTF8, "\xe6\x97\xa5\xf0\x9f\x98\x80", u"日\U0001F600"},
        RoundTrip{CP_ACP, "\xc3\xa9", u"é"},
        // ASCII before other text, taken over without the converter.
        RoundTrip{932, "a\\b~c", u"a\\b~c"},
        RoundTrip{932, "page \x93\xfa", u"page 日"},
        RoundTrip{1251, "abc \xe4", u"abc д"},
        RoundTrip{CP_UTF8, "ab\xe6\x97\xa5" "cd ef", u"ab日cd ef"},
        // A stateful code page whose escapes are ASCII bytes still goes through it.
        RoundTrip{50220, "a\x1b$B$\"\x1b(Bb", u"aあb"}));

// lenient is the text expected without MB_ERR_INVALID_CHARS; with the flag every case must fail.
struct Invalid {
    UINT codePage;
    std::string bytes;
    std::u16string lenient;
};

void PrintTo(const Invalid& c, std::ostream* os) {
    *os << "code page " << c.codePage << ',' << std::hex;
    for (unsigned char b : c.bytes) *os << ' ' << static_cast<unsigned>(b);
}

class InvalidInput : public ::testing::TestWithParam<Invalid> {};

TEST_P(InvalidInput, BecomesTheDefaultCharacterOrFailsWhenAsked) {
    const auto& c = GetParam();
    EXPECT_EQ(Wide(c.codePage, c.bytes), c.lenient);
    WCHAR buffer[16];
    // Cleared so that the code checked below can only come from the strict call.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                  buffer, 16),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // A failed TryToWide must leave the caller's string as it was, which the preset text reveals.
    std::u16string strict = u"unchanged";
    EXPECT_FALSE(mv::TryToWide(c.bytes, c.codePage, strict));
    EXPECT_EQ(strict, u"unchanged");
}

// The number of replacements is part of the rule. E6 97 is a valid start cut short and gives one
// U+FFFD, while C0 AF can start nothing and gives one for each byte. Code page 932 uses U+30FB
// instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidInput,
    ::testing::Values(
        Invalid{932, "\x81\x20" "A", u"\u30FB A"},  // a lead byte without a trail byte spares the next byte
        Invalid{932, "\x85\x40" "A", u"\u30FB" "A"},  // an unassigned pair is one character
        Invalid{932, "A\x81", u"A\u30FB"},           // a lead byte at the end
        Invalid{CP_UTF8, "a\xff" "b", u"a\uFFFD" "b"},
        Invalid{CP_UTF8, "\xe6\x97" "b", u"\uFFFD" "b"},         // truncated sequence: one replacement
        Invalid{CP_UTF8, "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        Invalid{CP_UTF8, "\xc0\xaf", u"\uFFFD\uFFFD"}));          // overlong

// The text is four bytes but two characters, so with the NUL the count is 3 and a buffer of 2 is
// too short.
TEST(MultiByteToWideChar, SizeQueryNulAndShortBuffer) {
    const char* text = "\x93\xfa\x96\x7b";  // 日本
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, nullptr, 0), 3) << "-1 counts the NUL";
    WCHAR buffer[3];
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, buffer, 3), 3);
    EXPECT_EQ(std::u16string(buffer), u"日本");
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, buffer, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A byte count of 0 is an invalid argument, not an empty conversion.
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, 0, buffer, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, text, -1, buffer, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, text, -1, buffer, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(WideCharToMultiByte, ReportsTheDefaultCharacterUsedForUnmappableText) {
    // Five UTF-16 units, because the emoji is a surrogate pair. The pair yields one default
    // character, not two.
    const std::u16string text = u"A\u00E9\U0001F600日";  // é and the emoji have no code in 932
    char buffer[16] = {};
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), buffer, 16, nullptr,
                                         &usedDefault);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(size)), "A??\x93\xfa");
    EXPECT_TRUE(usedDefault);

    // The length 2 stops after é, ahead of the surrogate pair.
    const int custom = WideCharToMultiByte(932, 0, text.data(), 2, buffer, 16, "*", &usedDefault);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(custom)), "A*");

    // Preset to TRUE to show that the call also writes FALSE when every character maps.
    usedDefault = TRUE;
    WideCharToMultiByte(932, 0, u"abc", 3, buffer, 16, nullptr, &usedDefault);
    EXPECT_FALSE(usedDefault);

    EXPECT_EQ(WideCharToMultiByte(932, WC_ERR_INVALID_CHARS, text.data(), 2, buffer, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(WideCharToMultiByte, Utf8RulesOnSurrogatesAndArguments) {
    // An unpaired surrogate has no UTF-8 form, so it becomes EF BF BD, the encoding of U+FFFD, or
    // fails under the strict flag.
    const WCHAR lone[] = {u'a', 0xD800, u'b'};
    char buffer[16];
    const int size = WideCharToMultiByte(CP_UTF8, 0, lone, 3, buffer, 16, nullptr, nullptr);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(size)), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, buffer, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    BOOL used;
    // UTF-8 refuses the used-default pointer outright, even for text that would convert.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 1, buffer, 16, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Two characters of three bytes each plus the NUL make 7, so 6 bytes fall one short.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"日本", -1, nullptr, 0, nullptr, nullptr), 7);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"日本", -1, buffer, 6, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CodePages, AnsiIsUtf8AndLeadBytesFollowCodePage932) {
    EXPECT_EQ(GetACP(), CP_UTF8);
    EXPECT_EQ(mv::ToNarrow(u"日本", CP_ACP), "\xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(mv::ToWide("\x93\xfa", 932), u"日");
    EXPECT_EQ(mv::ToWide("\x81", 932), u"\u30FB");
    // Goes through every byte value, so both ends of each lead byte range are checked.
    // IsDBCSLeadByte asks about the ANSI code page, which is UTF-8 here and has no lead bytes.
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsDBCSLeadByteEx(932, static_cast<BYTE>(b)) != FALSE, lead) << b;
        EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b)));
    }
    CPINFO info{};
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    // LeadByte holds first and last values in pairs, 81 to 9F and then E0 to FC, and a zero ends
    // the list.
    EXPECT_EQ(info.LeadByte[0], 0x81);
    EXPECT_EQ(info.LeadByte[3], 0xFC);
    EXPECT_EQ(info.LeadByte[4], 0);
    EXPECT_FALSE(GetCPInfo(12345, &info));
    EXPECT_TRUE(IsValidCodePage(932));
    EXPECT_TRUE(IsValidCodePage(1252));
    EXPECT_FALSE(IsValidCodePage(12345));
}

// The enumeration callback has no context argument, so it shares these globals with the test,
// which must set both before each run.
std::vector<std::string> g_listed;
std::size_t g_stopAfter = 0;

BOOL ListCodePage(LPSTR codePage) {
    g_listed.emplace_back(codePage);
    // The size is at least 1 by now, so a g_stopAfter of 0 never matches and the listing runs to
    // its end.
    return g_listed.size() == g_stopAfter ? FALSE : TRUE;
}

TEST(CodePages, EnumeratesTheCodePagesThePlatformConverts) {
    g_listed.clear();
    g_stopAfter = 0;
    ASSERT_TRUE(EnumSystemCodePagesA(&ListCodePage, CP_INSTALLED));
    for (const char* codePage : {"932", "1252", "65001", "28592", "20866", "51932", "1200"}) {
        EXPECT_NE(std::find(g_listed.begin(), g_listed.end(), codePage), g_listed.end()) << codePage;
    }
    for (const std::string& codePage : g_listed) EXPECT_TRUE(IsValidCodePage(std::stoul(codePage))) << codePage;
    EXPECT_EQ(mv::ToWide("\xb1", 28592), u"ą");
    g_listed.clear();
    // Stopping early from the callback still counts as success; only the number of names shows
    // that it took effect.
    g_stopAfter = 2;
    ASSERT_TRUE(EnumSystemCodePagesA(&ListCodePage, CP_INSTALLED));
    EXPECT_EQ(g_listed.size(), 2u);
    EXPECT_FALSE(EnumSystemCodePagesA(nullptr, CP_INSTALLED));
    EXPECT_FALSE(EnumSystemCodePagesA(&ListCodePage, 4));
}

}  // namespace
