/*
 * Checks how a mail's charset is found, how lines go to UTF-8 and back, and which charset the
 * outgoing text gets. The tests follow that path, from the charset parameter to the encoding of
 * the finished lines. The helper `In` makes test bytes with iconv, so those bytes do not come from
 * the code under test. Charset names in HTML meta tags and Shift_JIS widths are checked apart at
 * the end.
 */
#include "mailproxy/mail/mail_charsets.h"

#include <gtest/gtest.h>

#include "testsupport/cp932_text.h"

namespace mv::mail {
namespace {

std::string In(const std::string& utf8, const char* charset) { return *mv::testing::Iconv(utf8, charset, "UTF-8"); }

TEST(MailCharsetsTest, CharsetParameters) {
    // The name comes back in lower case and without quotes; a folded header, blanks around "=" and
    // later parameters do not disturb it.
    EXPECT_EQ("utf-8", CharsetParameter("text/plain; charset=UTF-8"));
    EXPECT_EQ("iso-8859-1", CharsetParameter("text/plain; charset=\"ISO-8859-1\"; format=flowed"));
    EXPECT_EQ("shift_jis", CharsetParameter("text/plain;\r\n\tcharset = Shift_JIS"));
    EXPECT_EQ("", CharsetParameter("text/plain"));
}

// The charset a text is read in: the declared one, else what its bytes show.
TEST(MailCharsetsTest, TextCharsets) {
    const std::string japanese = "日本語の文章です。";
    // A declared name is followed but given its standard spelling, so x-sjis becomes shift_jis. An
    // unknown label, or us-ascii on text with 8-bit bytes, gives way to what the bytes show.
    const struct {
        const char* name;
        Lines lines;
        const char* declared;
        const char* charset;
    } cases[] = {
        {"declared UTF-8", {"caf\u00E9"}, "UTF-8", "utf-8"},
        {"declared Latin-1", {In("caf\u00E9", "ISO-8859-1")}, "iso-8859-1", "iso-8859-1"},
        {"a second name of Shift_JIS", {In(japanese, "SHIFT_JIS")}, "x-sjis", "shift_jis"},
        {"ASCII label on UTF-8", {"caf\u00E9"}, "us-ascii", "utf-8"},
        {"nothing declared, UTF-8", {"a", "caf\u00E9"}, "", "utf-8"},
        {"nothing declared, 7-bit JIS", {In(japanese, "ISO-2022-JP")}, "", "iso-2022-jp"},
        {"nothing declared, Shift_JIS", {In(japanese, "SHIFT_JIS")}, "", "shift_jis"},
        {"nothing declared, EUC-JP", {In(japanese + japanese, "EUC-JP")}, "", "euc-jp"},
        {"nothing declared, Latin-1", {In("M\u00FCnchen, caf\u00E9 \u00A35", "ISO-8859-1")}, "", "windows-1252"},
        {"nothing declared, ASCII", {"plain"}, "", "us-ascii"},
        {"unknown label", {"caf\u00E9"}, "x-unknown-charset", "utf-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.charset, TextCharset(c.lines, c.declared)) << c.name;
}

// Lines read in their charset and written back in it come out as they were;
// a charset that lacks a character refuses the line.
TEST(MailCharsetsTest, LinesRoundTripOrAreRefused) {
    const struct {
        const char* charset;
        std::string utf8;
        const char* iconvName;
    } cases[] = {
        {"utf-8", "caf\u00E9 \u2014 \U0001F600 \U00020BB7 \uD55C\uAD6D\uC5B4", "UTF-8"},
        {"iso-8859-1", "M\u00FCnchen \u00A35 \u00A9\u00A0x", "ISO-8859-1"},
        {"iso-2022-jp", "日本語 and English", "ISO-2022-JP"},
        {"shift_jis", "日本語の①", "CP932"},
        {"euc-jp", "日本語", "EUC-JP"},
        {"koi8-r", "Русский", "KOI8-R"},
    };
    for (const auto& c : cases) {
        const std::string bytes = In(c.utf8, c.iconvName);
        std::string utf8;
        EXPECT_TRUE(LineToUtf8(bytes, c.charset, utf8)) << c.charset;
        EXPECT_EQ(c.utf8, utf8) << c.charset;
        std::string back;
        EXPECT_TRUE(LineFromUtf8(utf8, c.charset, back)) << c.charset;
        EXPECT_EQ(bytes, back) << c.charset;
    }
    std::string out = "unchanged";
    EXPECT_FALSE(LineFromUtf8("caf\u00E9", "iso-2022-jp", out));
    EXPECT_FALSE(LineFromUtf8("日本", "iso-8859-1", out));
    EXPECT_FALSE(LineFromUtf8("\uFF71", "iso-2022-jp", out)) << "half-width katakana";
    EXPECT_FALSE(LineFromUtf8("\u2460", "iso-2022-jp", out)) << "a vendor's extra row";
    EXPECT_EQ("unchanged", out);
    // A byte the charset does not define reads as U+FFFD, and says so.
    std::string utf8;
    // 0xE9 opens a three-byte UTF-8 sequence that has no further bytes here. The text is still
    // written, with the replacement character, although the result is false.
    EXPECT_FALSE(LineToUtf8("caf\xE9", "utf-8", utf8));
    EXPECT_EQ("caf\uFFFD", utf8);
}

TEST(MailCharsetsTest, OutputCharsetHoldsEveryLine) {
    const Lines english = {"Hello.", "|こんにちは。"};
    const Lines accented = {"caf\u00E9", "|カフェ"};
    const Lines vendor = {"\u2460 first", "|一番目"};
    // The Japanese line does not fit us-ascii, so iso-2022-jp is taken. é is missing there and カフェ
    // is missing from iso-8859-1, so the accented lines need utf-8. The circled digit is in the
    // vendor rows of Shift_JIS, which lets that mail keep its charset.
    EXPECT_EQ("iso-2022-jp", OutputCharset("us-ascii", english));
    EXPECT_EQ("iso-2022-jp", OutputCharset("iso-2022-jp", english));
    EXPECT_EQ("utf-8", OutputCharset("utf-8", english)) << "the mail's own charset holds it";
    EXPECT_EQ("shift_jis", OutputCharset("shift_jis", vendor));
    EXPECT_EQ("utf-8", OutputCharset("iso-8859-1", accented));
    EXPECT_EQ("utf-8", OutputCharset("iso-2022-jp", accented));
}

// Lines that came from the source keep its bytes, escape sequences as the
// sender wrote them included; new lines are converted.
TEST(MailCharsetsTest, SourceLinesKeepTheirBytes) {
    // The first line returns with ESC ( J, where converted lines end in ESC ( B, so finding it
    // again in the output shows that the source bytes were reused.
    const Lines source = {"\x1b$BF|K\\\x1b(J", "\x1b(JYen \\5", ""};
    Lines decoded;
    for (const std::string& line : source) {
        std::string utf8;
        LineToUtf8(line, "iso-2022-jp", utf8);
        decoded.push_back(utf8);
    }
    const Lines output = {decoded[0], "|訳", decoded[1], decoded[2]};
    Lines out;
    ASSERT_TRUE(EncodeTextLines(output, "iso-2022-jp", "iso-2022-jp", decoded, source, out));
    EXPECT_EQ((Lines{source[0], "|\x1b$BLu\x1b(B", source[1], ""}), out);
    out.clear();
    // With another output charset the source bytes no longer fit, so the line is written from its
    // decoded text.
    ASSERT_TRUE(EncodeTextLines(output, "utf-8", "iso-2022-jp", decoded, source, out));
    EXPECT_EQ("日本", out[0]);
    EXPECT_EQ("|訳", out[1]);
}

TEST(MailCharsetsTest, AKeptJisLineLeftInTheTwoByteSetGetsItsReturnToAscii) {
    const Lines source = {"\x1b$B$3$s$K$A$O!#"};  // a sender's line without ESC ( B
    std::string utf8;
    ASSERT_TRUE(LineToUtf8(source[0], "iso-2022-jp", utf8));
    Lines out;
    ASSERT_TRUE(EncodeTextLines({utf8, "|訳"}, "iso-2022-jp", "iso-2022-jp", {utf8}, source, out));
    // ESC ( B is the sole addition to the kept bytes; without it the line would end in the
    // two-byte set.
    EXPECT_EQ((Lines{"\x1b$B$3$s$K$A$O!#\x1b(B", "|\x1b$BLu\x1b(B"}), out);
}

TEST(MailCharsetsTest, MetaCharsetsAreRenamed) {
    // Just the value inside a meta tag changes, with its quotes or lack of them kept. Text outside
    // a tag, the word without "=" and a tag cut off before its value stay as they are.
    const struct {
        const char* line;
        const char* renamed;
    } cases[] = {
        {"<meta charset=\"iso-8859-1\">", "<meta charset=\"utf-8\">"},
        {"<META CHARSET=ISO-8859-1 />", "<META CHARSET=utf-8 />"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=us-ascii\">",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"},
        {"<meta charset='x'><p>a charset=latin1 outside</p><meta charset = \"y\">",
         "<meta charset='utf-8'><p>a charset=latin1 outside</p><meta charset = \"utf-8\">"},
        {"<p>charset=iso-8859-1</p>", "<p>charset=iso-8859-1</p>"},
        {"<meta name=\"x\" content=\"charset\">", "<meta name=\"x\" content=\"charset\">"},
        {"<meta charset=", "<meta charset="},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithMetaCharset(c.line, "utf-8"), c.renamed) << c.line;
}

TEST(MailCharsetsTest, ShiftJisWidths) {
    // Three single-byte letters and one double-byte character make 5. Neither the emoji nor é has
    // a Shift_JIS form; they count as 2 and 1.
    EXPECT_EQ(5u, ShiftJisWidth("abc日"));
    EXPECT_EQ(1u, ShiftJisWidth("\uFF71"));
    EXPECT_EQ(2u, ShiftJisWidth("\U0001F600"));
    EXPECT_EQ(1u, ShiftJisWidth("\u00E9"));
}

}  // namespace
}  // namespace mv::mail
