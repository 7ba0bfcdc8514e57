/*
 * Checks how a mail is taken apart into a tree of MIME parts and written back. Most tests go
 * through Load(), which parses wire text and at once requires the same bytes and the same size
 * from the mail; after that they look at part numbers, kinds and lines, or change parts and
 * compare again. The later tests cover the flat layer, a second view of the body as plain lines:
 * switching modes moves the content between the two, while outside flat mode part changes leave
 * the flat body alone.
 */
#include "mailproxy/mail/email2.h"

#include <gtest/gtest.h>

#include "mailproxy/mail/tests/mail_fixture.h"

namespace mv::mail {
namespace {

using mv::mail::testing::FixtureWireLines;
using mv::mail::testing::WireLines;
using mv::mail::testing::WireText;

// A limit of -1 writes the whole mail; a limit of zero or more is the number of lines written
// after the header block. The result ends with the "." line either way.
std::string Written(const EMail2& mail, int limit = -1) {
    LineQueue out;
    mail.GetMail(limit, out);
    return WireText(out);
}

// Parses wire text and checks that it is written back byte for byte.
void Load(EMail2& mail, const std::string& wire) {
    // The "." line is dropped when reading and added again when writing, so the wire text passed
    // in must end with it. The size counts that line and the doubled dots as well.
    mail.SetMail(UnstuffWireLines(WireLines(wire)));
    EXPECT_EQ(Written(mail), wire);
    EXPECT_EQ(mail.m_size, static_cast<int>(wire.size()));
}

// The empty line before each delimiter matters: in the text part it belongs to the part's lines,
// in the attachment it goes to m_tail.
const char kMixed[] =
    "From: a@example.org\r\n"
    "Content-Type: multipart/mixed; boundary=\"xyz\"\r\n"
    "\r\n"
    "Preamble.\r\n"
    "\r\n"
    "--xyz\r\n"
    "Content-Type: text/plain; charset=iso-2022-jp\r\n"
    "\r\n"
    "Hello.\r\n"
    "\r\n"
    "--xyz\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment; filename=\"a.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "QUJD\r\n"
    "\r\n"
    "--xyz--\r\n"
    ".\r\n";

TEST(MimeTreeTest, MixedMailGivesTextAttachmentAndClosingPart) {
    EMail2 mail;
    Load(mail, kMixed);
    // The closing delimiter "--xyz--" is counted as a part of its own with kind 0, so loops over
    // the parts meet an entry that has no content type.
    ASSERT_EQ(mail.GetPartCount(), 3);
    EXPECT_EQ(mail.m_head.m_preamble, (Lines{"Preamble.", ""}));
    EXPECT_EQ(mail.GetPartKind(0), kKindTextPlain);
    EXPECT_TRUE(mail.IsTextPart(0));
    EXPECT_EQ(mail.m_parts[0].m_charset, kCharsetIso2022Jp);
    EXPECT_EQ(mail.GetPartKind(1), kKindApplication);
    EXPECT_TRUE(mail.m_parts[1].m_attachment);
    EXPECT_FALSE(mail.IsTextPart(1));
    EXPECT_EQ(mail.m_parts[1].m_tail, (Lines{""}));
    EXPECT_EQ(mail.GetPartKind(2), 0);
    EXPECT_TRUE(mail.m_parts[2].m_closing);
    Lines lines;
    ASSERT_TRUE(mail.GetPartLines(0, lines));
    EXPECT_EQ(lines, (Lines{"Hello.", ""}));
    // The answer is the kind itself if some part has it, and 0 if none does.
    EXPECT_EQ(mail.HasPartKind(kKindApplication), kKindApplication);
    EXPECT_EQ(mail.HasPartKind(kKindOther), 0);
}

TEST(MimeTreeTest, NestedAlternativeIsNumberedInPreOrder) {
    EMail2 mail;
    Load(mail,
         "Content-Type: multipart/mixed; boundary=OUTER\r\n"
         "\r\n"
         "--OUTER\r\n"
         "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
         "\r\n"
         "--inner\r\n"
         "Content-Type: text/plain\r\n"
         "\r\n"
         "plain\r\n"
         "--inner\r\n"
         "Content-Type: text/html\r\n"
         "\r\n"
         "<p>html</p>\r\n"
         "--inner--\r\n"
         "inner epilogue\r\n"
         "--OUTER\r\n"
         "Content-Type: image/png\r\n"
         "\r\n"
         "iVBORw0KGgo=\r\n"
         "--OUTER--\r\n"
         "outer epilogue\r\n"
         ".\r\n");
    ASSERT_EQ(mail.GetPartCount(), 6);
    // A container comes before its children and each closing delimiter takes a number: 0 is the
    // inner container, 1 and 2 its texts, 3 the inner close, 4 the image and 5 the outer close.
    const int kinds[] = {0, kKindTextPlain, kKindTextHtml, 0, kKindOther, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mail.GetPartKind(i), kinds[i]) << i;
        EXPECT_EQ(mail.IsTextPart(i), i == 1 || i == 2) << i;
    }
    MailPart closing;
    ASSERT_TRUE(mail.GetPart(3, closing));
    // Text after a closing delimiter is kept with the closing part, not with the part that
    // follows.
    EXPECT_EQ(closing.m_epilogue, (Lines{"inner epilogue"}));
    EXPECT_FALSE(mail.GetPart(6, closing));
    EXPECT_EQ(mail.GetPartKind(6), 0);
}

// Parts without headers of their own take charset and encoding from the container, and their kinds
// in turn from its type list: html, plain, then html again for the third. The third part's own
// "7bit" overrules the inherited base64.
TEST(MimeTreeTest, CharsetEncodingAndKindsAreInherited) {
    EMail2 mail;
    Load(mail,
         "Content-Type: multipart/alternative; boundary=b; type=\"text/html, text/plain\"; charset=ISO-2022-JP\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "\r\n"
         "--b\r\n"
         "\r\n"
         "one\r\n"
         "--b\r\n"
         "\r\n"
         "two\r\n"
         "--b\r\n"
         "Content-Transfer-Encoding: 7bit\r\n"
         "\r\n"
         "three\r\n"
         "--b--\r\n"
         ".\r\n");
    ASSERT_EQ(mail.GetPartCount(), 4);
    EXPECT_EQ(mail.GetPartKind(0), kKindTextHtml);
    EXPECT_EQ(mail.GetPartKind(1), kKindTextPlain);
    EXPECT_EQ(mail.GetPartKind(2), kKindTextHtml);
    EXPECT_EQ(mail.m_parts[0].m_charset, kCharsetIso2022Jp);
    EXPECT_EQ(mail.GetPartEncoding(0), kEncodingBase64);
    EXPECT_EQ(mail.GetPartEncoding(2), kEncoding7Bit);

    // Setting any header analyses the part from its own headers only.
    ASSERT_TRUE(mail.SetHeader(1, "X-Note", "n"));
    // The inherited kind is gone here, although only an unrelated header was set. A caller that
    // wants the part to stay text has to set its Content-Type too.
    EXPECT_EQ(mail.GetPartKind(1), 0);
    ASSERT_TRUE(mail.SetHeader(1, "Content-Type", "text/html"));
    EXPECT_EQ(mail.GetPartKind(1), kKindTextHtml);
    EXPECT_EQ(mail.m_size, static_cast<int>(Written(mail).size()));
    EXPECT_FALSE(mail.SetHeader(9, "X", "y"));
}

// Delimiters match in any case, so "--SEP", "--sep" and "--Sep--" all belong to one boundary. The
// parameter name may be in any case with spaces around "=", and an unquoted value ends at ";".
// With no boundary, or an empty one, the mail is a single part that isn't treated as text.
TEST(MimeTreeTest, BoundaryForms) {
    const struct {
        const char* contentType;
        int parts;
    } cases[] = {
        {"multipart/mixed; boundary=\"Sep\"", 3},
        {"multipart/mixed; boundary=sep", 3},
        {"multipart/mixed; BOUNDARY = \"sep\"; x=y", 3},
        {"multipart/mixed; boundary=sep; charset=x", 3},
        {"multipart/mixed", 1},
        {"multipart/mixed; boundary=\"\"", 1},
    };
    for (const auto& c : cases) {
        EMail2 mail;
        Load(mail, std::string("Content-Type: ") + c.contentType +
                       "\r\n\r\n--SEP\r\nContent-Type: text/plain\r\n\r\nA\r\n--sep\r\n\r\nB\r\n--Sep--\r\n.\r\n");
        EXPECT_EQ(mail.GetPartCount(), c.parts) << c.contentType;
        if (c.parts == 1) {
            EXPECT_FALSE(mail.IsTextPart(0)) << c.contentType;
        }
    }
}

// Without a Content-Type the body counts as plain text, but two such headers contradict each other
// and give kind 0. The body lines can be read in all three cases.
TEST(MimeTreeTest, SinglePartMails) {
    const struct {
        const char* headers;
        int kind;
    } cases[] = {
        {"Content-Type: text/html\r\n", kKindTextHtml},
        {"Subject: no type\r\n", kKindTextPlain},
        {"Content-Type: text/plain\r\nContent-Type: text/html\r\n", 0},
    };
    for (const auto& c : cases) {
        EMail2 mail;
        Load(mail, std::string(c.headers) + "\r\none\r\n\r\ntwo\r\n.\r\n");
        ASSERT_EQ(mail.GetPartCount(), 1);
        EXPECT_EQ(mail.GetPartKind(0), c.kind) << c.headers;
        Lines lines;
        mail.GetPartLines(0, lines);
        EXPECT_EQ(lines, (Lines{"one", "", "two"}));
    }
}

// Covers a delimiter inside a part's headers, no closing delimiter, no body, an empty header
// block, a delimiter after the close, a nested part that reuses the outer boundary, and an empty
// mail. How they are split into parts is left open; Load() checks that no byte is lost.
TEST(MimeTreeTest, MalformedMailsAreKeptWhole) {
    const char* mails[] = {
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n--b\r\n\r\nx\r\n.\r\n",
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nno closing delimiter\r\n.\r\n",
        "Content-Type: multipart/mixed; boundary=b\r\n.\r\n",
        "\r\nbody after an empty first line\r\n.\r\n",
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b--\r\n--b\r\nafter the close\r\n.\r\n",
        ("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
         "--b\r\n\r\nx\r\n--b--\r\n.\r\n"),
        ".\r\n",
    };
    for (const char* wire : mails) {
        EMail2 mail;
        Load(mail, wire);
    }
}

TEST(MimeTreeTest, DeepNestingIsBounded) {
    std::string wire = "Content-Type: multipart/mixed; boundary=b0x\r\n\r\n";
    // The "x" after the number keeps one boundary from being the beginning of another, as b1 would
    // be of b10.
    for (int i = 1; i <= 100; ++i)
        wire += "--b" + std::to_string(i - 1) + "x\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) +
                "x\r\n\r\n";
    wire += "--b100x\r\nContent-Type: text/plain\r\n\r\ndeep\r\n.\r\n";
    EMail2 mail;
    Load(mail, wire);
    // The chain has one part per level, 101 in all, so the count shows where parsing stops. What
    // lies deeper isn't split any more but is still written back, as Load() has checked.
    EXPECT_EQ(mail.GetPartCount(), kMaxMimeNesting);
}

// The empty line that ends the headers isn't counted, but preamble and delimiter lines are: a
// limit of 3 gives "Preamble.", an empty line and "--xyz". A limit beyond the end gives the whole
// mail.
TEST(MimeTreeTest, TopCountsTheLinesAfterTheHeaderBlock) {
    EMail2 mail;
    Load(mail, kMixed);
    const std::string head = "From: a@example.org\r\nContent-Type: multipart/mixed; boundary=\"xyz\"\r\n\r\n";
    EXPECT_EQ(Written(mail, 0), head + ".\r\n");
    EXPECT_EQ(Written(mail, 3), head + "Preamble.\r\n\r\n--xyz\r\n.\r\n");
    EXPECT_EQ(Written(mail, 1000), kMixed);
}

TEST(MimeTreeTest, PartOperationsKeepTheSizeTrue) {
    EMail2 mail;
    Load(mail, kMixed);
    // Lines are passed in and read back without stuffing; writing adds the extra dot, so ".." goes
    // out as "...".
    ASSERT_TRUE(mail.SetPartLines(0, {"Translated.", "..", ""}));
    Lines lines;
    ASSERT_TRUE(mail.GetPartLines(0, lines));
    EXPECT_EQ(lines, (Lines{"Translated.", "..", ""}));
    EXPECT_EQ(mail.m_size, static_cast<int>(Written(mail).size()));
    EXPECT_NE(Written(mail).find("\r\n...\r\n"), std::string::npos);
    // The mail has parts 0 to 2, so index 3 is refused.
    EXPECT_FALSE(mail.SetPartLines(3, {"x"}));

    MailPart part;
    ASSERT_TRUE(mail.GetPart(1, part));
    // GetPart() filled a separate object, so clearing its bodies reaches the mail only through
    // ReplacePart(), which must also correct the size.
    part.m_bodies.clear();
    ASSERT_TRUE(mail.ReplacePart(1, part));
    EXPECT_EQ(mail.m_size, static_cast<int>(Written(mail).size()));

    // With no Subject there is nothing to put the prefix on, and the call returns false. Index -1
    // in the next line addresses the mail's own headers, and the new header goes to the end of
    // them.
    ASSERT_TRUE(mail.AddSubjectPrefix("TR: ") == false);
    ASSERT_TRUE(mail.SetHeader(-1, "Subject", "s"));
    ASSERT_TRUE(mail.AddSubjectPrefix("TR: "));
    EXPECT_EQ(Written(mail).substr(0, 0), "");
    EXPECT_NE(Written(mail).find("Subject: TR: s\r\n\r\nPreamble."), std::string::npos);
    EXPECT_EQ(mail.m_size, static_cast<int>(Written(mail).size()));
}

// The flat layer's body is read from the tree: it stays the mail's body as
// it came while the part operations change the parts.
TEST(MimeTreeTest, TheFlatBodyStaysAsTheMailCameWhilePartsChange) {
    EMail2 mail;
    Load(mail, kMixed);
    const std::string wire = kMixed;
    const std::string body = wire.substr(wire.find("\r\n\r\n") + 4);
    // The body lines come without the final "." line, so it is added here to match the wire text.
    // Dots aren't doubled, which works because no line of this mail's body starts with one.
    auto flatBody = [&] {
        Lines lines;
        mail.GetBodyLines(lines);
        return WireText(lines) + ".\r\n";
    };
    EXPECT_EQ(flatBody(), body);
    EXPECT_EQ(mail.GetBodySize(), static_cast<int>(body.size() - 3));

    ASSERT_TRUE(mail.SetPartLines(0, {"Translated."}));
    // The second change to the same part must not make the first translation pass for the original
    // body.
    ASSERT_TRUE(mail.SetPartLines(0, {"Translated again."}));
    ASSERT_TRUE(mail.SetHeader(0, "Content-Type", "text/plain; charset=utf-8"));
    MailPart attachment;
    ASSERT_TRUE(mail.GetPart(1, attachment));
    attachment.m_bodies.clear();
    ASSERT_TRUE(mail.ReplacePart(1, attachment));
    ASSERT_TRUE(mail.SetPartLines(1, {"AAAA"}));
    EXPECT_EQ(flatBody(), body);
    const std::string written = Written(mail);
    EXPECT_NE(written.find("charset=utf-8\r\n\r\nTranslated again.\r\n--xyz"), std::string::npos);
    // The empty line before "--xyz--" is the attachment's tail; it survives although the part's
    // bodies were cleared and set anew.
    EXPECT_NE(written.find("\r\n\r\nAAAA\r\n\r\n--xyz--"), std::string::npos);

    // A copy keeps both views; a body set on the flat layer is its own.
    EMail2 copy(mail);
    EXPECT_EQ(Written(copy), written);
    // Outside flat mode this changes just the flat view: the tree still writes the same mail, and
    // the copy made before keeps the old body.
    mail.SetBodyLines({"flat"});
    EXPECT_EQ(flatBody(), "flat\r\n.\r\n");
    EXPECT_EQ(Written(mail), written);
    Lines lines;
    copy.GetBodyLines(lines);
    EXPECT_EQ(WireText(lines) + ".\r\n", body);
}

// The lines include a quoted one and one starting with a dot, so the quote prefix and the dot
// stuffing both have to survive the move between the layers.
TEST(MimeTreeTest, FlatModeTakesTheLinesAndGivesThemBack) {
    const std::string wire =
        "Subject: s\r\nContent-Type: text/plain\r\n\r\n> quoted\r\n..dot\r\n\r\nend\r\n.\r\n";
    EMail2 mail;
    Load(mail, wire);
    mail.SetFlat(true);
    EXPECT_EQ(mail.GetPartCount(), 0);  // the lines are in the flat layer now
    EXPECT_EQ(Written(mail), wire);
    EXPECT_EQ(mail.m_size, static_cast<int>(wire.size()));
    mail.SetBodyLines({"changed", ".x"});
    // Leaving flat mode parses the current flat lines again, so the changed body turns into the
    // single part and ".x" is written as "..x".
    mail.SetFlat(false);
    ASSERT_EQ(mail.GetPartCount(), 1);
    const std::string changed = "Subject: s\r\nContent-Type: text/plain\r\n\r\nchanged\r\n..x\r\n.\r\n";
    EXPECT_EQ(Written(mail), changed);
    EXPECT_EQ(mail.m_size, static_cast<int>(changed.size()));
    Lines lines;
    mail.GetBodyLines(lines);
    EXPECT_EQ(lines, (Lines{"changed", ".x"}));

    // A mail set while in flat mode goes straight to the flat layer.
    mail.SetFlat(true);
    mail.SetMail(UnstuffWireLines(WireLines(wire)));
    EXPECT_EQ(Written(mail), wire);
    EXPECT_EQ(mail.m_size, static_cast<int>(wire.size()));
}

// In flat mode SetBodyLines() does reach the written mail, and m_size has to follow the new body.
TEST(MimeTreeTest, FlatModeWritesTheFlatLayer) {
    EMail2 mail;
    Load(mail, "Content-Type: text/plain\r\n\r\nbody\r\n.\r\n");
    mail.SetFlat(true);
    mail.SetBodyLines({"new body"});
    EXPECT_EQ(Written(mail), "Content-Type: text/plain\r\n\r\nnew body\r\n.\r\n");
    EXPECT_EQ(mail.m_size, static_cast<int>(Written(mail).size()));
}

TEST(MimeTreeTest, RealWorldMailComesBackByteForByte) {
    const Lines wire = FixtureWireLines("real_world.eml");
    EMail2 mail;
    mail.SetMail(UnstuffWireLines(wire));
    EXPECT_EQ(Written(mail), WireText(wire));
    EXPECT_EQ(mail.m_size, static_cast<int>(WireText(wire).size()));
    EXPECT_EQ(mail.GetPartCount(), 8);
    // Containers, attachments and closing delimiters are all false here; MailCoder's test on the
    // same fixture reads the decoded text of parts 1 and 4.
    const bool text[] = {false, true, true, false, true, false, false, false};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mail.IsTextPart(i), text[i]) << i;

    const std::string whole = WireText(wire);
    const std::string headerBlock = whole.substr(0, whole.find("\r\n\r\n") + 4);
    EXPECT_EQ(Written(mail, 0), headerBlock + ".\r\n");

    // The mail to be served is made from the parsed one and must write the same bytes and carry
    // the same m_mimeUid.
    ServedMail served(mail);
    EXPECT_EQ(Written(served), WireText(wire));
    EXPECT_EQ(served.m_mimeUid, mail.m_mimeUid);
}

}  // namespace
}  // namespace mv::mail
