/*
 * Exercises the transfer coders on plain bytes, then the two layers built on them: one for headers
 * and body lines, one for the text parts of a whole mail. Tables pair an input with its expected
 * output, and small wrappers keep each case as text in, text out. The whole-mail tests load wire
 * lines, decode the text parts, in some cases change their lines, encode again and compare what
 * the mail writes. The lower layer gives Shift_JIS text, while decoded mail parts are compared
 * with UTF-8 literals, so expected values can't be moved between the two groups.
 */
#include "mailproxy/mail/mail_coder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "mailproxy/mail/tests/mail_fixture.h"
#include "mailproxy/mail/transfer_coders.h"
#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"

namespace mv::mail {
namespace {

using mv::mail::testing::FixtureWireLines;
using mv::mail::testing::WireLines;
using mv::mail::testing::WireText;
using mv::testing::Sjis;
using Bytes = std::vector<unsigned char>;

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string S(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Base64Decode(const std::string& text) {
    Bytes out;
    MailBase64Coder().Decode(B(text), out);
    return S(out);
}
std::string Base64Encode(const std::string& text) {
    Bytes out;
    MailBase64Coder().Encode(B(text), out);
    return S(out);
}
std::string QpDecode(const std::string& text) {
    Bytes out;
    MailQuotedPrintableCoder().Decode(text, out);
    return S(out);
}
std::string QpEncode(const std::string& text) {
    Bytes out;
    MailQuotedPrintableCoder().Encode(B(text), out);
    return S(out);
}

// Decoding accepts missing padding ("QQ" gives "A") and skips a line feed inside a group. "AAAA"
// stands for three zero bytes, yet the expected result is an empty string, so zero bytes don't
// reach the decoded text.
TEST(TransferCodersTest, Base64) {
    const struct {
        const char* encoded;
        const char* decoded;
    } decodes[] = {
        {"QUJD", "ABC"}, {"QQ==", "A"}, {"QQ", "A"}, {"AAAA", ""}, {"QU\nJD", "ABC"}, {"", ""},
    };
    for (const auto& c : decodes) EXPECT_EQ(Base64Decode(c.encoded), c.decoded) << c.encoded;
    EXPECT_EQ(Base64Encode("ABC"), "QUJD");
    EXPECT_EQ(Base64Encode("A"), "QQ==");
    EXPECT_EQ(Base64Encode("AB"), "QUI=");
    // The length is passed because a plain literal would end at its first zero byte. Unlike
    // decoding, encoding keeps zero bytes: 41 00 42 00 becomes "QQBCAA==".
    EXPECT_EQ(Base64Encode(std::string("A\0B\0", 4)), "QQBCAA==");
}

// Hex digits may be lower case. An escape that is malformed ("=XY") or cut short ("ab=4") stays in
// the text as it is. A soft break may be CR LF, a bare LF or a bare CR; in the last case the
// character after the CR is kept, so "x=\rzy" gives "xzy".
TEST(TransferCodersTest, QuotedPrintableDecode) {
    const struct {
        const char* encoded;
        const char* decoded;
    } cases[] = {
        {"a=3Db", "a=b"}, {"=4a", "J"}, {"=XY", "=XY"}, {"ab=4", "ab=4"}, {"soft=\r\nbreak", "softbreak"},
        {"x=\ny", "xy"},  {"x=\rzy", "xzy"},
    };
    for (const auto& c : cases) EXPECT_EQ(QpDecode(c.encoded), c.decoded) << c.encoded;
}

// "From" at the start and a lone "." are escaped because mail stores and the wire give such lines
// a meaning of their own; "Frog" shows that the whole word is matched, not just its first letters.
TEST(TransferCodersTest, QuotedPrintableEncode) {
    EXPECT_EQ(QpEncode("From x"), "=46rom x");
    EXPECT_EQ(QpEncode("From"), "=46rom");
    EXPECT_EQ(QpEncode("Frog"), "Frog");
    EXPECT_EQ(QpEncode("."), "=2E");
    EXPECT_EQ(QpEncode("a=b\x1b"), "a=3Db=1B");
    // A space may not end an encoded line, since transports can strip it. The soft break after the
    // space protects it, and the text's own line break then follows on the next line.
    EXPECT_EQ(QpEncode("a \r\nb"), "a =\r\n\r\nb");
    const std::string letters(80, 'x');
    // The break comes after 73 characters, so the first line is 74 long with its "=". That leaves
    // room under 76 for an escape, which takes three characters.
    EXPECT_EQ(QpEncode(letters), std::string(73, 'x') + "=\r\n" + std::string(7, 'x'));
    // Whatever the input, every output line stays within 76 characters.
    std::string mixed;
    // Every seventh byte is 0xE9 and takes three characters, so 43 of the 300 bytes are escapes
    // and breaks fall close to them at differing columns. An escape split by a soft break would
    // fail the round trip below.
    for (int i = 0; i < 300; ++i) mixed += static_cast<char>(i % 7 == 0 ? 0xE9 : 'a' + i % 26);
    for (const std::string& line : WireLines(QpEncode(mixed) + "\r\n")) EXPECT_LE(line.size(), 76u);
    EXPECT_EQ(QpDecode(QpEncode(mixed)), mixed);
}

// Text comes out as Shift_JIS whether the encoded word was ISO-2022-JP or EUC-JP, while Latin-1
// bytes pass through unchanged. With a lower-case "b" or a missing "?=" the wrapper is removed but
// the content stays undecoded, hence "QUJD" and not "ABC". Unfolding drops a line break together
// with a following tab but keeps a following space.
TEST(MailTextCoderTest, DecodeHeaderText) {
    // The escape sequences switch to two-byte Japanese and back to ASCII; between them "4A" and
    // ";z" are the two characters of 漢字.
    const std::string jisWord = "=?ISO-2022-JP?B?" + Base64Encode("\x1b$B4A;z\x1b(B") + "?=";
    const struct {
        std::string header;
        std::string decoded;
    } cases[] = {
        {"Subject " + jisWord, "Subject " + Sjis("漢字")},
        {"=?iso-8859-1?Q?caf=E9?=", "caf\xE9"},
        {"=?iso-8859-1?Q?a_b?=", "a b"},
        {"=?ISO-2022-JP?b?QUJD?=", "QUJD"},
        {"=?euc-jp?B?" + Base64Encode("\xb0\xa1") + "?= and " + jisWord, Sjis("亜") + " and " + Sjis("漢字")},
        {"folded\r\n\tline\r\n next", "foldedline next"},
        {"=?ISO-2022-JP?B?QUJD", "QUJD"},
        {"plain", "plain"},
    };
    MailTextCoder coder;
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(coder.DecodeHeaderText(c.header, out));
        EXPECT_EQ(out, c.decoded) << c.header;
    }
}

TEST(MailTextCoderTest, BodyTransforms) {
    MailTextCoder coder;
    Lines out;
    ASSERT_TRUE(coder.DecodeQuotedPrintableBodyLines({"abc=", "def"}, out));
    EXPECT_EQ(out, (Lines{"abcdef"}));
    out.clear();
    // The soft break joins "abc" with the empty line after it, so three input lines give two: the
    // empty one is used up and "x=3Dy" starts afresh.
    ASSERT_TRUE(coder.DecodeQuotedPrintableBodyLines({"abc=", "", "x=3Dy"}, out));
    EXPECT_EQ(out, (Lines{"abc", "x=y"}));

    out.clear();
    ASSERT_TRUE(coder.DecodePlainBodyLines({"\x1b$B4A;z\x1b(B", "", "ascii"}, out));
    EXPECT_EQ(out, (Lines{Sjis("漢字"), "", "ascii"}));

    out.clear();
    ASSERT_TRUE(coder.EncodePlainBodyLines({Sjis("漢字"), ""}, out));
    EXPECT_EQ(out, (Lines{"\x1b$B4A;z\x1b(B", ""}));

    // Base64: lines of at most 76 characters, "." lines encoded too, and the
    // decoded text comes back.
    Lines text;
    // The number at the end of each line makes the text switch between Japanese and ASCII within
    // the line, and makes a lost or swapped line visible in the comparison.
    for (int i = 0; i < 20; ++i) text.push_back(Sjis("日本語の行です。") + std::to_string(i));
    text.push_back(".");
    text.push_back("after the dot");
    Lines encoded;
    ASSERT_TRUE(coder.EncodeBase64BodyLines(text, encoded));
    ASSERT_GT(encoded.size(), 1u);
    for (const std::string& line : encoded) EXPECT_LE(line.size(), 76u);
    Lines decoded;
    // Encoded lines are cut by length and don't correspond to text lines. The 22 text lines can
    // therefore come back only if their line breaks were encoded along with them.
    ASSERT_TRUE(coder.DecodeBase64BodyLines(encoded, decoded));
    EXPECT_EQ(decoded, text);

    encoded.clear();
    ASSERT_TRUE(coder.EncodeQuotedPrintableBodyLines({std::string(100, 'a'), ""}, encoded));
    EXPECT_EQ(encoded, (Lines{std::string(73, 'a') + "=", std::string(27, 'a'), ""}));

    // The byte decoder turns "AAAA" into nothing, and here such a body is reported as a failure
    // instead of an empty success.
    EXPECT_FALSE(coder.DecodeBase64BodyLines({"AAAA"}, decoded));
}

// The encoding label is matched in any case, and the text is taken as ISO-2022-JP although the
// mail names no charset. Encoding must give back the identical base64 line, which includes the CR
// LF of the text line: 12 bytes, 16 characters.
TEST(MailTextCoderTest, SinglePartEncodingIsReadWithoutCase) {
    const std::string body = Base64Encode("\x1b$B4A;z\x1b(B\r\n");
    Email mail;
    mail.SetMail(WireLines("Content-Type: text/plain\r\nContent-Transfer-Encoding: BASE64\r\n\r\n" + body + "\r\n"));
    MailTextCoder coder;
    ASSERT_TRUE(coder.DecodeSinglePartBody(mail));
    Lines lines;
    mail.GetBodyLines(lines);
    EXPECT_EQ(lines, (Lines{Sjis("漢字")}));
    ASSERT_TRUE(coder.EncodeSinglePartBody(mail));
    mail.GetBodyLines(lines);
    EXPECT_EQ(lines, (Lines{body}));
}

// Python's email parser reads the mail and reports every defect it finds.
std::string PythonDefects(const std::string& wire) {
    mv::testing::TempDir dir;
    const auto mailPath = dir / "mail.eml";
    const auto reportPath = dir / "defects.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Python opens it.
    std::ofstream(mailPath, std::ios::binary) << wire;
    // The report is one line: the number of parts that walk() visits, then the class name of each
    // defect. A bare "7" therefore means seven parts and no defects. walk() also visits the
    // message itself, so its count differs from GetPartCount().
    const std::string command =
        "python3 -c \"import email,email.policy,sys\n"
        "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=email.policy.default)\n"
        "d=[type(x).__name__ for p in m.walk() for x in p.defects]\n"
        "print(len(list(m.walk())),*d,file=open(sys.argv[2],'w'))\" " +
        mailPath.string() + " " + reportPath.string();
    // A missing or failing python3 gives a text that no test expects, so the check fails visibly
    // and is not skipped.
    if (std::system(command.c_str()) != 0) return "python failed";
    std::ifstream in(reportPath);
    std::string report;
    std::getline(in, report);
    return report;
}

TEST(MailCoderTest, TextPartsAreDecodedAndEncodedAndNothingElseChanges) {
    const Lines wire = FixtureWireLines("real_world.eml");
    EMail2 mail;
    mail.SetMail(UnstuffWireLines(wire));
    // Decoding and encoding work on the mail in place, so an untouched copy is needed to compare
    // against.
    EMail2 original(mail);
    MailCoder coder;
    ASSERT_TRUE(coder.DecodeTextParts(mail));
    Lines lines;
    mail.GetPartLines(1, lines);
    EXPECT_EQ(lines[0], "こんにちは、世界。テストです。");
    // A line with a single dot is ordinary text inside the model; dots are doubled only when the
    // mail is written.
    EXPECT_EQ(lines[2], ".");
    mail.GetPartLines(4, lines);
    EXPECT_EQ(lines, (Lines{"Hello in base64.", "Second line."}));
    ASSERT_TRUE(coder.EncodeTextParts(mail));
    for (int i = 0; i < mail.GetPartCount(); ++i) {
        Lines before, after;
        original.GetPartLines(i, before);
        mail.GetPartLines(i, after);
        // Only the quoted-printable part is broken into other lines.
        if (i != 2) {
            EXPECT_EQ(after, before) << i;
        }
        MailPart a, b;
        original.GetPart(i, a);
        mail.GetPart(i, b);
        // Text parts were compared by their lines above, and a container holds parts that may have
        // been encoded again. What remains must be written exactly as in the copy.
        if (mail.IsTextPart(i) || !a.m_parts.empty()) continue;
        LineQueue written, expected;
        int counter = 0;
        EMail2::WritePart(-1, b, counter, written);
        EMail2::WritePart(-1, a, counter, expected);
        EXPECT_EQ(written, expected) << i;
    }
    LineQueue out;
    mail.GetMail(out);
    EXPECT_EQ(mail.m_size, static_cast<int>(WireText(out).size()));
    // The last three characters are the "." line that ends the mail on the wire. They are not part
    // of the message, so Python must not see them, while m_size above does count them.
    EXPECT_EQ(PythonDefects(WireText(out).substr(0, WireText(out).size() - 3)), "7");
}

TEST(MailCoderTest, TranslatedTextPartsStayWellFormed) {
    const Lines wire = FixtureWireLines("real_world.eml");
    EMail2 mail;
    mail.SetMail(UnstuffWireLines(wire));
    MailCoder coder;
    ASSERT_TRUE(coder.DecodeTextParts(mail));
    for (int i = 0; i < mail.GetPartCount(); ++i) {
        if (!mail.IsTextPart(i)) continue;
        Lines lines;
        mail.GetPartLines(i, lines);
        // Each text part grows by a Japanese line and an empty last line, so the test covers new
        // text in whatever charset and encoding each part has.
        lines.push_back("訳文の行です。");
        lines.push_back("");
        ASSERT_TRUE(mail.SetPartLines(i, lines));
    }
    ASSERT_TRUE(coder.EncodeTextParts(mail));
    LineQueue out;
    mail.GetMail(out);
    const std::string text = WireText(out);
    // The attachments' lines are where they were.
    const std::string original = WireText(wire);
    const std::size_t attachment = original.find("Content-Type: application/octet-stream");
    const std::size_t end = original.find("--outer-B0undary.1--");
    // The text parts before the attachment changed length, so the attachment's stretch is searched
    // for as a whole and not expected at its old offset.
    EXPECT_NE(text.find(original.substr(attachment, end - attachment)), std::string::npos);
    EXPECT_EQ(PythonDefects(text.substr(0, text.size() - 3)), "7");
    EXPECT_EQ(mail.m_size, static_cast<int>(text.size()));
}

// A translated text written in another charset or in 8-bit says so: its
// Content-Type, an HTML part's <meta> and a 7-bit transfer label follow.
TEST(MailCoderTest, ATranslatedPartDeclaresWhatItIsWrittenIn) {
    // Latin-1 can't hold the Japanese line, so that part turns to UTF-8 and its old ü, FC, is
    // written as C3 BC. ISO-2022-JP writes Japanese in 7-bit bytes and base64 hides 8-bit ones, so
    // those two parts keep their labels. A part without a label gains one once it holds 8-bit
    // text.
    const struct {
        const char* name;
        std::string head;   // the part's headers
        std::string body;   // its wire lines
        std::string added;  // the translation appended (UTF-8)
        std::vector<std::string> expected;   // found in the written part
        std::vector<std::string> forbidden;  // not found there
    } cases[] = {
        {"Latin-1 HTML to UTF-8",
         "Content-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: 7bit\r\n",
         "<html><head><meta charset=\"iso-8859-1\"></head><body>Z\xfcrich</body></html>\r\n", "チューリッヒ",
         {"charset=utf-8", "<meta charset=\"utf-8\">", "Content-Transfer-Encoding: 8bit", "Z\xc3\xbcrich",
          "チューリッヒ"},
         {"iso-8859-1", "7bit"}},
        {"UTF-8 ASCII text labelled 7bit", "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 7bit\r\n",
         "I have a book.\r\n", "私は本を持っています。",
         {"Content-Transfer-Encoding: 8bit", "I have a book.\r\n", "私は本を持っています。"}, {"7bit"}},
        {"no label at all", "Content-Type: text/plain; charset=utf-8\r\n", "A pen.\r\n", "ペン。",
         {"Content-Transfer-Encoding: 8bit", "ペン。"}, {}},
        {"ISO-2022-JP stays 7-bit", "Content-Type: text/plain; charset=iso-2022-jp\r\nContent-Transfer-Encoding: 7bit\r\n",
         "A pen.\r\n", "ペン。", {"Content-Transfer-Encoding: 7bit", "charset=iso-2022-jp"}, {"8bit"}},
        {"base64 keeps its label", "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n",
         "QSBwZW4u\r\n", "ペン。", {"Content-Transfer-Encoding: base64"}, {"8bit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EMail2 mail;
        mail.SetMail(WireLines("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n" +
                               c.head + "\r\n" + c.body + "--b--\r\n"));
        MailCoder coder;
        ASSERT_TRUE(coder.DecodeTextParts(mail));
        // The closing delimiter counts as a part too, so the text part is looked up by its kind.
        int text = 0;
        while (text < mail.GetPartCount() && !mail.IsTextPart(text)) ++text;
        Lines lines;
        ASSERT_TRUE(mail.GetPartLines(text, lines));
        lines.push_back(c.added);
        ASSERT_TRUE(mail.SetPartLines(text, lines));
        ASSERT_TRUE(coder.EncodeTextParts(mail));
        LineQueue out;
        mail.GetMail(out);
        const std::string written = WireText(out);
        // The search starts at the first delimiter, so the outer headers can't satisfy or break a
        // check meant for the part.
        const std::string part = written.substr(written.find("--b\r\n"));
        for (const std::string& piece : c.expected) EXPECT_NE(part.find(piece), std::string::npos) << piece << "\n" << part;
        for (const std::string& piece : c.forbidden) EXPECT_EQ(part.find(piece), std::string::npos) << piece << "\n" << part;
    }
}

// In flat mode the text is read and changed through the body lines, not through parts. Without any
// change in between, decoding and encoding must give back the same bytes, with the "." line added
// at the end.
TEST(MailCoderTest, FlatModeCodesTheFlatBody) {
    EMail2 mail;
    mail.SetMail(WireLines("Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n\x1b$B4A;z\x1b(B\r\n"));
    mail.SetFlat(true);
    MailCoder coder;
    ASSERT_TRUE(coder.DecodeTextParts(mail));
    Lines lines;
    mail.GetBodyLines(lines);
    EXPECT_EQ(lines, (Lines{"漢字"}));
    ASSERT_TRUE(coder.EncodeTextParts(mail));
    LineQueue out;
    mail.GetMail(out);
    EXPECT_EQ(WireText(out), "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n\x1b$B4A;z\x1b(B\r\n.\r\n");
}

}  // namespace
}  // namespace mv::mail
