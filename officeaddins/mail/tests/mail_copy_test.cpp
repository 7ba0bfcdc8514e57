/*
 * Checks how a translated copy of a mail is built from its raw bytes and how plain text is read
 * out of one. One builder replaces the text with the translation and marks the subject; the other
 * keeps the text and appends the translation. Both give the copy a new Message-ID, write the new
 * text as base64 in UTF-8 and carry attachments over unchanged. Most tests read the copy back with
 * PlainTextBody, so that reader and the builders are tested against each other, while small
 * helpers look at the headers and lines directly. Message classes are covered as well.
 */
#include "officeaddins/mail/mail_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mailproxy/mail/transfer_coders.h"

namespace mv::officeaddins::mail {
namespace {

using Bytes = std::vector<unsigned char>;

std::string Base64(std::string_view text) {
    Bytes out;
    mv::mail::MailBase64Coder().Encode(Bytes(text.begin(), text.end()), out);
    return std::string(out.begin(), out.end());
}

std::string Unbase64(std::string_view text) {
    Bytes in;
    for (char c : text) {
        // Mail bodies break their base64 into lines; the line ends are dropped here so that the
        // decoder gets the alphabet alone.
        if (c != '\r' && c != '\n') in.push_back(static_cast<unsigned char>(c));
    }
    Bytes out;
    mv::mail::MailBase64Coder().Decode(in, out);
    return std::string(out.begin(), out.end());
}

// The value of a header of the mail's own header block.
std::string Header(const std::string& mail, const std::string& name) {
    const std::size_t end = mail.find("\r\n\r\n");
    // A CRLF is put in front so that the first header, too, is found by a search for a line start,
    // and a name inside another header's value is not.
    const std::string head = "\r\n" + mail.substr(0, end);
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    // Skips the CRLF, the name and the ": " after it, so name length plus 4; for "Subject" that is
    // 11 characters.
    const std::size_t begin = at + name.size() + 4;
    // For the last header no CRLF follows. The search then gives npos, the count becomes huge, and
    // substr stops at the end of the string. A folded value would be cut after its first line.
    return head.substr(begin, head.find("\r\n", begin) - begin);
}

// The decoded body of the first part of this content type (base64 only).
std::string Base64PartAfter(const std::string& mail, const std::string& contentType) {
    const std::size_t at = mail.find("Content-Type: " + contentType);
    if (at == std::string::npos) return "(none)";
    const std::size_t begin = mail.find("\r\n\r\n", at) + 4;
    // The part ends before the CRLF that belongs to the next boundary line.
    const std::size_t end = mail.find("\r\n--", begin);
    return Unbase64(mail.substr(begin, end - begin));
}

const std::string kPlainMail =
    "From: a@example.com\r\nTo: b@example.com\r\nSubject: Hello there\r\n"
    "Message-ID: <1234@example.com>\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
    "good morning\r\n.a line with a dot\r\n";

TEST(MailCopy, ListCopyMarksTheSubjectTakesANewIdAndCarriesOnlyTheTranslation) {
    std::string copy;
    ASSERT_TRUE(BuildTranslatedCopy(kPlainMail, "[J]", "おはよう\nございます", copy));
    EXPECT_EQ(Header(copy, "Subject"), "[J]Hello there");
    EXPECT_EQ(Header(copy, "From"), "a@example.com");
    const std::string id = Header(copy, "Message-ID");
    EXPECT_NE(id, "<1234@example.com>");
    // The new id keeps the domain of the old one and changes what stands before it.
    EXPECT_TRUE(id.ends_with("@example.com>")) << id;
    // The source declares us-ascii, which cannot hold Japanese, so the copy must declare its own
    // character set and not inherit the old one.
    EXPECT_EQ(Header(copy, "Content-Type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(Header(copy, "Content-Transfer-Encoding"), "base64");
    std::string body;
    ASSERT_TRUE(PlainTextBody(copy, body));
    EXPECT_EQ(body, "おはよう\r\nございます");
    std::string again;
    ASSERT_TRUE(BuildTranslatedCopy(kPlainMail, "[J]", "x", again));
    // A second copy of the same mail needs an id of its own as well, or mail programs could take
    // the two copies for one message.
    EXPECT_NE(Header(again, "Message-ID"), id);
}

TEST(MailCopy, ALongTranslationBecomesWholeBase64LinesWhereverItsLineEndsFall) {
    // Line ends of every kind, one of them across the point where the
    // encoding takes its next block (3,648 bytes).
    std::string translation(3647, 'a');
    // After 3,647 letters the CR is byte 3,648 and its LF byte 3,649, so the pair is split between
    // two blocks. It must still come out as one line end.
    translation += "\r\nb\nc\rd";
    std::string expected(3647, 'a');
    expected += "\r\nb\r\nc\r\nd";
    for (int i = 0; i < 3000; ++i) {
        // Each line ends in a lone CR or LF and the next begins with CRLF. "\r\r\n" and "\n\r\n"
        // therefore both mean two line ends, and a converter that merges them fails.
        translation += "\r\nline " + std::to_string(i) + (i % 2 ? "\n" : "\r");
        expected += "\r\nline " + std::to_string(i) + "\r\n";
    }
    std::string copy;
    ASSERT_TRUE(BuildTranslatedCopy(kPlainMail, "[J]", translation, copy));
    std::string body;
    ASSERT_TRUE(PlainTextBody(copy, body));
    EXPECT_EQ(body, expected);
    // A mail of one part has its first empty line right after the headers, so the base64 starts
    // there.
    const std::size_t begin = copy.find("\r\n\r\n") + 4;
    std::vector<std::size_t> lengths;
    for (std::size_t at = begin; at < copy.size();) {
        const std::size_t end = copy.find("\r\n", at);
        // Every line, the last one too, must end in CRLF.
        ASSERT_NE(end, std::string::npos);
        lengths.push_back(end - at);
        at = end + 2;
    }
    ASSERT_GT(lengths.size(), 100u);
    // A full line of 76 characters holds 57 bytes, and a block of 3,648 bytes fills exactly 64
    // such lines. A block size that is not a multiple of 57 would leave short lines in the middle.
    for (std::size_t i = 0; i + 1 < lengths.size(); ++i) ASSERT_EQ(lengths[i], 76u) << i;
    EXPECT_LE(lengths.back(), 76u);
}

TEST(MailCopy, MarkerBeforeAnEncodedSubjectIsAnEncodedWordOfItsOwn) {
    const std::string mail = "Subject: =?ISO-2022-JP?B?GyRCJEgkaiQiJCgkOhsoQg==?=\r\n\r\nkonnichiwa\r\n";
    std::string copy;
    ASSERT_TRUE(BuildTranslatedCopy(mail, "[E]", "Hello", copy));
    // An encoded word must be set apart by a space, so a plain "[E]" joined to it would keep it
    // from being decoded. As two encoded words they are shown without the space between them, and
    // the original one stays as it was.
    EXPECT_EQ(Header(copy, "Subject"), "=?UTF-8?B?" + Base64("[E]") + "?= =?ISO-2022-JP?B?GyRCJEgkaiQiJCgkOhsoQg==?=");
    // No Content-Type at all is plain text.
    std::string body;
    ASSERT_TRUE(PlainTextBody(copy, body));
    EXPECT_EQ(body, "Hello");
}

std::string Attachment(std::size_t bytes) {
    std::string data;
    // The steps give 7, 138, 13 and so on. As 131 is odd, each run of 256 bytes contains every
    // byte value once, so damage to any value would show.
    for (std::size_t i = 0; i < bytes; ++i) data += static_cast<char>((i * 131 + 7) % 256);
    const std::string encoded = Base64(data);
    std::string lines;
    // Cut into lines of 76 characters, as mails carry base64, so that the tests can compare the
    // lines themselves.
    for (std::size_t at = 0; at < encoded.size(); at += 76) lines += encoded.substr(at, 76) + "\r\n";
    return lines;
}

std::string MixedMail(const std::string& attachmentLines) {
    // The outer mixed part holds an inner alternative, with the text in quoted-printable and in
    // HTML, and then the attachment. The text to translate is therefore two levels down.
    return "Subject: Report\r\nMessage-ID: <m1@host.example>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
           "This is a multi-part message.\r\n--outer\r\n"
           "Content-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n--inner\r\n"
           "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
           "good morning =E2=80=94 all\r\n--inner\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>good morning</p></body></html>\r\n"
           "--inner--\r\n\r\n--outer\r\n"
           "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
           "Content-Disposition: attachment; filename=\"data.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           attachmentLines + "--outer--\r\n";
}

TEST(MailCopy, ListCopyDropsTheHtmlAlternativeAndKeepsTheAttachmentByteForByte) {
    const std::string attachment = Attachment(200 * 1024);
    const std::string mail = MixedMail(attachment);
    std::string text;
    ASSERT_TRUE(PlainTextBody(mail, text));
    EXPECT_EQ(text, "good morning \u2014 all");
    std::string copy;
    ASSERT_TRUE(BuildTranslatedCopy(mail, "[J]", "おはよう", copy));
    EXPECT_EQ(Header(copy, "Subject"), "[J]Report");
    // Mail programs prefer the last alternative they can show, so an HTML part left in the copy
    // would hide the translation behind the old text.
    EXPECT_EQ(copy.find("text/html"), std::string::npos);
    // The search string runs from the empty line after the part's headers to the closing boundary,
    // so re-wrapped lines or an extra line end in the attachment would also be found out.
    EXPECT_NE(copy.find("\r\n\r\n" + attachment + "--outer--\r\n"), std::string::npos);
    // The words before the first boundary belong to no part but must survive as well.
    EXPECT_NE(copy.find("This is a multi-part message.\r\n--outer\r\n"), std::string::npos);
    ASSERT_TRUE(PlainTextBody(copy, text));
    EXPECT_EQ(text, "おはよう");
}

TEST(MailCopy, DisplayCopyAppendsTheTranslationToTheTextAndTheHtmlAlternative) {
    const std::string attachment = Attachment(4000);
    std::string copy;
    ASSERT_TRUE(BuildAppendedCopy(MixedMail(attachment), "おはよう <皆さん>", copy));
    std::string text;
    ASSERT_TRUE(PlainTextBody(copy, text));
    EXPECT_EQ(text, "good morning \u2014 all\r\n------------\r\nおはよう <皆さん>");
    // In HTML the translation goes in before </body>, with <br> at the line breaks, and its "<"
    // and ">" are escaped so that they are not taken for a tag. The text part above keeps them as
    // they are.
    EXPECT_EQ(Base64PartAfter(copy, "text/html; charset=UTF-8"),
              "<html><body><p>good morning</p><br>\r\n------------<br>\r\nおはよう &lt;皆さん&gt;</body></html>");
    // The appended copy has no marker: the subject stays as it was, though the Message-ID is new.
    EXPECT_EQ(Header(copy, "Subject"), "Report");
    EXPECT_NE(Header(copy, "Message-ID"), "<m1@host.example>");
    EXPECT_NE(copy.find("\r\n\r\n" + attachment + "--outer--\r\n"), std::string::npos);
}

TEST(MailCopy, MailsWithoutAPlainTextPartAreRefused) {
    // The second mail does have a text/plain part, but it is an attachment, and a file must not be
    // taken for the mail's text.
    const std::string cases[] = {
        "Subject: x\r\nContent-Type: text/html\r\n\r\n<p>hi</p>\r\n",
        "Subject: x\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>hi</p>\r\n"
        "--b\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=a.txt\r\n\r\nfile\r\n--b--\r\n",
    };
    for (const std::string& mail : cases) {
        std::string out;
        EXPECT_FALSE(PlainTextBody(mail, out)) << mail;
        EXPECT_FALSE(BuildTranslatedCopy(mail, "[J]", "t", out)) << mail;
        EXPECT_FALSE(BuildAppendedCopy(mail, "t", out)) << mail;
    }
}

TEST(MailCopy, TextIsDecodedFromItsTransferEncodingAndCharacterSet) {
    struct Case {
        const char* headers;
        std::string body;
        const char* text;
    };
    // In the second case "=E9" becomes é by its character set, and "=" at a line end joins "soft"
    // and "break". The last case names no transfer encoding, so its Shift_JIS bytes are read as
    // they stand, and the extra format parameter must not hide the charset.
    const Case cases[] = {
        {"Content-Type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: base64\r\n",
         Base64("日本語\r\nです"), "日本語\r\nです"},
        {"Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n",
         "caf=E9 soft=\r\nbreak", "caf\u00e9 softbreak"},
        {"Content-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit\r\n",
         "\x1b$B$3$s$K$A$O\x1b(B", "こんにちは"},
        {"Content-Type: text/plain; format=flowed; charset=Shift_JIS\r\n", "\x93\xfa\x96\x7b", "日本"},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_TRUE(PlainTextBody(std::string("Subject: s\r\n") + c.headers + "\r\n" + c.body + "\r\n", text))
            << c.headers;
        EXPECT_EQ(text, c.text) << c.headers;
    }
    std::string text;
    // An unknown character set is a failure, even though these bytes would read as plain ASCII.
    EXPECT_FALSE(PlainTextBody("Content-Type: text/plain; charset=x-no-such-set\r\n\r\nabc\r\n", text));
}

TEST(MailCopy, AnUnterminatedBoundaryKeepsTheLinesItDoesNotUnderstand) {
    // No closing "--b--" follows, so the last part runs to the end of the mail. "--not-a-boundary"
    // starts with two dashes but does not name the boundary "b", so it is content.
    const std::string mail =
        "Subject: Cut\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Type: text/plain\r\n\r\nhello\r\n--b\r\nContent-Type: application/x-odd\r\n\r\n"
        "odd line one\r\n--not-a-boundary\r\nodd line two\r\n";
    std::string copy;
    ASSERT_TRUE(BuildTranslatedCopy(mail, "[J]", "やあ", copy));
    EXPECT_NE(copy.find("odd line one\r\n--not-a-boundary\r\nodd line two\r\n"), std::string::npos) << copy;
    std::string text;
    ASSERT_TRUE(PlainTextBody(copy, text));
    EXPECT_EQ(text, "やあ");
}

TEST(MessageClass, InvitationsAreMeetingRequestsNewsAndFeedsPostsTheRestMails) {
    const std::string invitation =
        "Subject: Meet\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
        "come\r\n--b\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\n--b--\r\n";
    EXPECT_EQ(MessageClass(invitation, false), kClassMeetingRequest);
    // The calendar part decides before the flag does: an invitation stays a meeting request with
    // either value, while the flag turns a plain mail into a post.
    EXPECT_EQ(MessageClass(invitation, true), kClassMeetingRequest);
    EXPECT_EQ(MessageClass(kPlainMail, false), kClassMail);
    EXPECT_EQ(MessageClass(kPlainMail, true), kClassPost);
}

}  // namespace
}  // namespace mv::officeaddins::mail

namespace mv::officeaddins::mail {
namespace {

TEST(MailCopy, ATwentyMegabyteMailKeepsItsAttachmentByteForByte) {
    const std::string attachment = Attachment(14 * 1024 * 1024);  // 19 MB once in base64
    const std::string mail = MixedMail(attachment);
    // Makes sure the test mail is as large as intended. The 14 MiB of data become about 19.6
    // million base64 characters, and the line ends bring that to about 20.1 million bytes, just
    // above 19 MiB (19,922,944).
    ASSERT_GT(mail.size(), 19u * 1024 * 1024);
    std::string copy;
    ASSERT_TRUE(BuildTranslatedCopy(mail, "[J]", "おはよう", copy));
    EXPECT_NE(copy.find("\r\n\r\n" + attachment + "--outer--\r\n"), std::string::npos);
}

}  // namespace
}  // namespace mv::officeaddins::mail
