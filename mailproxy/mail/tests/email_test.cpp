/*
 * Checks how a mail is parsed from its lines, changed and written out again. Several tests call
 * SetMail with wire text and compare it with the text from Written, so a change in header order,
 * folding or dots shows up as a difference. They also compare m_size with the length of that
 * output, which includes the closing dot line.
 */
#include "mailproxy/mail/email.h"

#include <gtest/gtest.h>

#include <memory>

#include "mailproxy/mail/tests/mail_fixture.h"
#include "testsupport/cp932_text.h"

namespace mv::mail {
namespace {

using mv::mail::testing::WireLines;
using mv::mail::testing::WireText;
using mv::testing::Sjis;

std::string Written(const Email& mail, int limit = -1) {
    LineQueue out;
    mail.GetMail(limit, out);
    return WireText(out);
}

TEST(EmailTest, HeaderBlockKeepsEveryLine) {
    const std::string wire =
        "Not a header first\r\n"
        "Subject: a: b\r\n"
        "X-Broken:value\r\n"
        ": x\r\n"
        "Received: one\r\n"
        "\ttwo\r\n"
        "X-Empty: \r\n"
        "\r\n"
        "body\r\n"
        ".\r\n";
    Email mail;
    mail.SetMail(UnstuffWireLines(WireLines(wire)));
    // Of the lines before the blank one, the first has no name and is kept bare. "X-Broken:value"
    // lacks the blank after the colon and ": x" lacks a name, so both are taken as continuations
    // of Subject, as the tabbed line is of Received. That leaves four headers.
    ASSERT_EQ(mail.m_headers.size(), 4u);
    EXPECT_TRUE(mail.m_headers[0].m_bare);
    EXPECT_EQ(mail.m_headers[1].m_value, "a: b\r\nX-Broken:value\r\n: x");
    EXPECT_EQ(mail.m_headers[2].m_value, "one\r\n\ttwo");
    std::vector<std::string> values;
    EXPECT_FALSE(mail.FindHeader("X-Broken", values));
    EXPECT_TRUE(mail.FindHeader("x-empty", values));
    EXPECT_EQ(values, (std::vector<std::string>{""}));
    EXPECT_EQ(Written(mail), wire);
    EXPECT_EQ(mail.m_size, static_cast<int>(wire.size()));
}

TEST(EmailTest, ContentCodes) {
    // A quoted charset, a repeated Content-Type and a repeated Content-Transfer-Encoding each give
    // code 0; letter case makes no difference.
    const struct {
        const char* headers;
        int kind, charset, encoding;
    } cases[] = {
        {"Content-Type: text/plain; charset=iso-2022-jp\r\n", 1, 1, 0},
        {"Content-Type: text/plain; charset=\"iso-2022-jp\"\r\n", 1, 0, 0},
        {"Content-Type: text/plain\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n", 0, 0, 0},
        {"Content-Type: multipart/mixed; boundary=x\r\n", 4, 0, 0},
        {"Content-Type: multipart/alternative; boundary=x\r\n", 0, 0, 0},
        {"Content-Type: TEXT/PLAIN; CHARSET=SHIFT_JIS\r\nContent-Transfer-Encoding: Base64\r\n", 1, 4, 2},
        {"Content-Transfer-Encoding: quoted-printable\r\nContent-Transfer-Encoding: 7bit\r\n", 0, 0, 0},
    };
    for (const auto& c : cases) {
        Email mail;
        mail.SetMail(WireLines(std::string(c.headers) + "\r\nx\r\n"));
        EXPECT_EQ(mail.m_kind, c.kind) << c.headers;
        EXPECT_EQ(mail.m_charset, c.charset) << c.headers;
        EXPECT_EQ(mail.m_encoding, c.encoding) << c.headers;
    }
}

TEST(EmailTest, DotLinesAreContentAndGoOutStuffed) {
    // The content line "." travels as "..", and the last line, a single dot, ends the mail and is
    // not content.
    const std::string wire = "Subject: s\r\n\r\n..\r\n...\r\n..x\r\nx.\r\n.\r\n";
    Email mail;
    mail.SetMail(UnstuffWireLines(WireLines(wire)));
    Lines body;
    mail.GetBodyLines(body);
    EXPECT_EQ(body, (Lines{".", "..", ".x", "x."}));
    EXPECT_EQ(Written(mail), wire);
    EXPECT_EQ(mail.m_size, static_cast<int>(wire.size()));
}

TEST(EmailTest, TopWritesTheGivenNumberOfBodyLines) {
    Email mail;
    mail.SetMail(WireLines("Subject: s\r\n\r\none\r\ntwo\r\nthree\r\n"));
    // A limit of 0 still writes the headers, the blank line and the closing dot; a limit above the
    // number of lines writes the whole mail.
    EXPECT_EQ(Written(mail, 0), "Subject: s\r\n\r\n.\r\n");
    EXPECT_EQ(Written(mail, 2), "Subject: s\r\n\r\none\r\ntwo\r\n.\r\n");
    EXPECT_EQ(Written(mail, 9), Written(mail));
}

TEST(EmailTest, MailWithoutBlankLineGainsNone) {
    Email mail;
    mail.SetMail(WireLines("Subject: only headers\r\n"));
    EXPECT_EQ(Written(mail), "Subject: only headers\r\n.\r\n");
    mail.SetMail({});
    EXPECT_EQ(Written(mail), ".\r\n");
    EXPECT_EQ(mail.m_size, 3);
}

TEST(EmailTest, SetHeaderReplacesTheFirstAndDropsTheOthers) {
    Email mail;
    mail.SetMail(WireLines("Subject: one\r\nTo: x\r\nsubject: two\r\n\r\nbody\r\n"));
    // The name is matched without regard to case, so the later "subject: two" goes, and the new
    // value takes the place of the first.
    mail.SetHeader("Subject", "new");
    EXPECT_EQ(Written(mail), "Subject: new\r\nTo: x\r\n\r\nbody\r\n.\r\n");
    EXPECT_EQ(mail.m_size, static_cast<int>(Written(mail).size()));
    mail.SetHeader("Content-Type", "text/plain; charset=iso-2022-jp");
    EXPECT_EQ(mail.m_kind, 1);
    EXPECT_EQ(mail.m_charset, 1);
    EXPECT_EQ(Written(mail), "Subject: new\r\nTo: x\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n\r\nbody\r\n.\r\n");
    EXPECT_TRUE(mail.AddSubjectPrefix("TR: "));
    std::vector<std::string> subject;
    mail.FindHeader("Subject", subject);
    EXPECT_EQ(subject, (std::vector<std::string>{"TR: new"}));

    Email bare;
    bare.SetMail(WireLines("To: x\r\n\r\nb\r\n"));
    EXPECT_FALSE(bare.AddSubjectPrefix("TR: "));
}

TEST(EmailTest, BodyLinesAndSizes) {
    Email mail;
    mail.SetMail(WireLines("Subject: s\r\n\r\n> quoted\r\n"));
    std::vector<MailBody> bodies;
    mail.GetBodies(bodies);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].m_prefix, "> ");
    mail.SetBodyLines({"abcde"});
    EXPECT_EQ(mail.GetBodySize(), 7);
    EXPECT_EQ(mail.m_size, static_cast<int>(Written(mail).size()));
}

TEST(EmailTest, EnglishRate) {
    // The expected rates are the percentage of body bytes outside double-byte characters, rounded
    // down, with CR LF counted: 日本 is 4 bytes plus 2, so 2 of 6 gives 33, and 14 of 18 gives 77.
    // An empty body gives 0.
    const struct {
        Lines body;
        int size, rate;
    } cases[] = {
        {{"abcde"}, 7, 100},
        {{Sjis("日本")}, 6, 33},
        {{}, 0, 0},
        {{Sjis("日本"), "abcdefghij"}, 18, 77},
    };
    for (const auto& c : cases) {
        Email mail;
        mail.SetMail({"Subject: s", ""});
        mail.SetBodyLines(c.body);
        EXPECT_EQ(mail.GetBodySize(), c.size);
        int rate = -1;
        EXPECT_TRUE(mail.GetEnglishRate(rate));
        EXPECT_EQ(rate, c.rate);
    }
}

TEST(EmailTest, IdsAreDistinctLowerCaseDigests) {
    auto a = std::make_unique<Email>();
    auto b = std::make_unique<Email>();
    a->SetMail({"Subject: s"});
    b->SetMail({"Subject: s"});
    EXPECT_EQ(a->m_uid.size(), 32u);
    EXPECT_EQ(a->m_uid.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a->m_uid, b->m_uid);
    const std::string first = a->m_uid;
    // The same object given the same text again also gets a new id, so an id cannot be derived
    // from the content alone.
    a->SetMail({"Subject: s"});
    EXPECT_NE(a->m_uid, first);
}

}  // namespace
}  // namespace mv::mail
