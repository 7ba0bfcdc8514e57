/*
 * Checks detection and conversion between Shift_JIS, JIS and EUC-JP, the widening of half-width
 * katakana and the counting of double-byte pairs. Expected values are either short strings written
 * out by hand or the output of iconv, which serves as the independent reference. Where a call
 * names no source code, the converter has to detect it, so such cases test detection as well. One
 * round trip runs through the JIS X 0208 characters that iconv can map.
 */
#include "mailproxy/mail/japanese_code_converter.h"

#include <gtest/gtest.h>

#include "testsupport/cp932_text.h"

namespace mv::mail {
namespace {

using Bytes = JapaneseCodeConverter::Bytes;
using mv::testing::Iconv;
using mv::testing::Sjis;

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string S(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(JapaneseCodeConverterTest, EmptySourceIsRefused) {
    JapaneseCodeConverter converter;
    Bytes out;
    std::string text;
    MailCodeType type;
    int count;
    EXPECT_FALSE(converter.DetectCodeType({}, type));
    EXPECT_FALSE(converter.ToShiftJIS({}, out));
    EXPECT_FALSE(converter.ToJIS({}, out));
    EXPECT_FALSE(converter.ToJISString({}, text));
    EXPECT_FALSE(converter.ToJISFromString("", out));
    EXPECT_FALSE(converter.WidenKana({}, out));
    EXPECT_FALSE(converter.WidenKanaString("", text));
    EXPECT_FALSE(converter.CountShiftJISPairs({}, count));
    // A refused call must leave its output untouched.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(text.empty());
}

TEST(JapaneseCodeConverterTest, Detection) {
    const struct {
        std::string text;
        MailCodeType type;
    } cases[] = {
        {"plain ASCII", PlainText},
        {"\x1b$B0!\x1b(B", JisText},
        {Sjis("漢字です"), SjisText},
        {*Iconv(Sjis("漢字です"), "EUC-JP", "CP932"), EucText},
        {"\xE0\xE0", PlainText},  // as many Shift_JIS as EUC-JP pairs
    };
    JapaneseCodeConverter converter;
    for (const auto& c : cases) {
        // Preset to a value no case expects, so the comparison fails unless the detector writes
        // its result.
        MailCodeType type = DetectFirst;
        ASSERT_TRUE(converter.DetectCodeType(B(c.text), type));
        EXPECT_EQ(type, c.type) << c.text;
    }
}

TEST(JapaneseCodeConverterTest, ConversionsOfTheEdgeCases) {
    JapaneseCodeConverter converter;
    Bytes out;
    // One character in its three forms: 0x30 0x21 in JIS, which prints as "0!", is 0xB0 0xA1 in
    // EUC-JP, each byte plus 0x80, and 0x88 0x9F in Shift_JIS.
    ASSERT_TRUE(converter.ToShiftJIS(B("\x1b$B0!\x1b(B"), out));
    EXPECT_EQ(S(out), "\x88\x9f");
    out.clear();
    ASSERT_TRUE(converter.ToJIS(B("\x88\x9f"), out, SjisText));
    EXPECT_EQ(S(out), "\x1b$B0!\x1b(B");
    out.clear();
    ASSERT_TRUE(converter.ToJIS(B("\xb0\xa1\r\n\xb0\xa1"), out, EucText));
    // The line goes back to ASCII before CR LF and enters the two-byte set again after it.
    EXPECT_EQ(S(out), "\x1b$B0!\x1b(B\r\n\x1b$B0!\x1b(B");
    out.clear();
    ASSERT_TRUE(converter.ToShiftJIS(B("\xE0\xE0"), out));
    // The bytes whose detection is a tie pass through unchanged.
    EXPECT_EQ(S(out), "\xE0\xE0");
    out.clear();
    ASSERT_TRUE(converter.ToJIS(B("ASCII only"), out));
    EXPECT_EQ(S(out), "ASCII only");
    // EUC-JP half-width katakana: to Shift_JIS as they are, to JIS full width.
    out.clear();
    ASSERT_TRUE(converter.ToShiftJIS(B("\xb0\xa1\x8e\xb6"), out, EucText));
    EXPECT_EQ(S(out), "\x88\x9f\xb6");
    std::string jis;
    ASSERT_TRUE(converter.ToJISString(B("\x8e\xb6\x8e\xde"), jis, EucText));
    EXPECT_EQ(Iconv(jis, "CP932", "ISO-2022-JP"), Sjis("ガ"));
}

TEST(JapaneseCodeConverterTest, WidenKana) {
    // A sound mark joins the kana before it where a combined form exists, as in ガ and パ; after ア,
    // or the half-voiced mark after カ, it stays a character of its own.
    const struct {
        const char* half;
        const char* full;
    } cases[] = {
        {"ｶﾞ", "ガ"}, {"ﾊﾟ", "パ"}, {"ｱﾞ", "ア゛"}, {"ｳﾞﾎﾟ", "ヴポ"}, {"ｶﾟ", "カ゜"}, {"｡ｰﾝ", "。ーン"}, {"abc漢", "abc漢"},
    };
    JapaneseCodeConverter converter;
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(converter.WidenKanaString(Sjis(c.half), out));
        EXPECT_EQ(out, Sjis(c.full)) << c.full;
    }
}

TEST(JapaneseCodeConverterTest, HalfWidthKanaGoToJisFullWidth) {
    JapaneseCodeConverter converter;
    std::string jis;
    ASSERT_TRUE(converter.ToJISString(B(Sjis("ﾃｽﾄﾃﾞｽ abc")), jis, SjisText));
    EXPECT_EQ(Iconv(jis, "CP932", "ISO-2022-JP"), Sjis("テストデス abc"));
}

TEST(JapaneseCodeConverterTest, EveryJisX0208CharacterRoundTrips) {
    JapaneseCodeConverter converter;
    int checked = 0;
    for (int row = 0x21; row <= 0x74; ++row) {
        std::string sjisRow;
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            const std::string jisChar = std::string("\x1b$B") + char(row) + char(cell) + "\x1b(B";
            const auto unicode = Iconv(jisChar, "UTF-8", "ISO-2022-JP");
            // Cells iconv cannot map are left out rather than counted as failures.
            if (!unicode) continue;
            const auto sjis = Iconv(*unicode, "SHIFT_JIS", "UTF-8");
            if (!sjis) continue;
            Bytes toJis;
            ASSERT_TRUE(converter.ToJIS(B(*sjis), toJis, SjisText));
            ASSERT_EQ(S(toJis), jisChar) << row << " " << cell;
            Bytes back;
            ASSERT_TRUE(converter.ToShiftJIS(toJis, back, JisText));
            ASSERT_EQ(S(back), *sjis);
            sjisRow += *sjis;
            ++checked;
        }
        if (sjisRow.empty()) continue;
        // A whole row at once, detected, read back by iconv as the same text.
        std::string jis;
        ASSERT_TRUE(converter.ToJISString(B(sjisRow), jis));
        EXPECT_EQ(Iconv(jis, "UTF-8", "ISO-2022-JP"), Iconv(sjisRow, "UTF-8", "SHIFT_JIS")) << row;
    }
    // Guards against a pass with nothing tested, should iconv reject the characters and each cell
    // be skipped.
    EXPECT_GT(checked, 6800);
}

TEST(JapaneseCodeConverterTest, CountsShiftJisPairs) {
    JapaneseCodeConverter converter;
    int count = -1;
    ASSERT_TRUE(converter.CountShiftJISPairsInString(Sjis("日本") + "a\x88", count));
    // 日本 gives the two pairs; "a" is a single byte, and the final 0x88 is a lead byte with no
    // trail byte.
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace mv::mail
