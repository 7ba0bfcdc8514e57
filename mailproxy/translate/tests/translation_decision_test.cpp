/*
 * Checks which mails are chosen for translation, under default and changed settings, and the rate
 * behind that choice. Mails are built from header and body lines; those to be judged are first
 * prepared for translation. The decision reads its settings anew for every mail, so a value
 * written between two checks applies from the next one on, and later checks of a test build on the
 * values left by earlier ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "mailproxy/translate/mail_proxy_prefs.h"
#include "mailproxy/translate/tests/mail_samples.h"
#include "mailproxy/translate/translation_decision.h"
#include "testsupport/cp932_text.h"

namespace mv::mail {
namespace {

using mv::testing::Sjis;
using testing::MailFrom;

const Lines kPlain = {"Subject: a question", "Content-Type: text/plain; charset=Shift_JIS"};

// 30 double-byte characters and 38 ASCII bytes: 100 bytes with the line end, 60 of them double-byte.
std::string SixtyPercentJapanese() {
    std::string line;
    for (int i = 0; i < 30; ++i) line += Sjis("日");
    return line + std::string(38, 'a');
}

// A text/plain mail of exactly `size` bytes as the mail program receives it.
EMail2 PlainMailOfSize(int size) {
    // A probe with a one-byte body shows how much everything except the text takes; the + 1 below
    // stands in for the probe's own 'x'. If the probe measured 50 bytes, a mail of 32768 would
    // lack 32718, so its line would get 32719.
    EMail2 mail = MailFrom({"Subject: s", "Content-Type: text/plain"}, {"x"});
    const int missing = size - mail.m_size;
    return MailFrom({"Subject: s", "Content-Type: text/plain"}, {std::string(static_cast<std::size_t>(missing) + 1, 'x')});
}

// Takes the mail by value because the preparation works on it in place.
bool Judge(EMail2 mail) {
    testing::PrepareForTranslation(mail);
    return ShouldTranslate(mail);
}

TEST(TranslationDecisionTest, DefaultSettings) {
    struct Case {
        const char* what;
        EMail2 mail;
        bool expected;
    };
    const std::string alternative =
        "Subject: mixed\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
        "\x1b$BF|K\\8l\x1b(B\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--b--\r\n";
    const std::string htmlOnly = "Subject: page\r\nContent-Type: text/html\r\n\r\n<p>Hello there.</p>\r\n";
    // The least rate is 50 by default, so the 60 % mail fails with 40, while the us-ascii mail
    // with the same text passes on its charset alone. The array is not const because the loop
    // moves each mail out.
    Case cases[] = {
        {"English text/plain", MailFrom(kPlain, {"Hello, how are you?"}), true},
        {"40 KB", MailFrom(kPlain, {std::string(40 * 1024, 'a')}), false},
        {"60 % double-byte", MailFrom(kPlain, {SixtyPercentJapanese()}), false},
        {"us-ascii unmeasured", MailFrom({"Content-Type: text/plain; charset=us-ascii"}, {SixtyPercentJapanese()}),
         true},
        {"ISO-2022-JP part measures 100", testing::MailFromText(alternative), true},
        {"text/html only", testing::MailFromText(htmlOnly), false},
        {"exactly the limit", PlainMailOfSize(32 * 1024), true},
        {"one byte more", PlainMailOfSize(32 * 1024 + 1), false},
        {"empty body", MailFrom(kPlain, {}), false},
    };
    for (Case& c : cases) EXPECT_EQ(c.expected, Judge(std::move(c.mail))) << c.what;
}

TEST(TranslationDecisionTest, SwitchesAndRules) {
    MailerRulePrefs prefs;
    prefs.WriteInt(kAllMailValue, 1);
    EXPECT_TRUE(Judge(MailFrom(kPlain, {SixtyPercentJapanese()}))) << "AllMail";
    EXPECT_FALSE(Judge(MailFrom(kPlain, {std::string(33 * 1024, 'a')}))) << "AllMail keeps the size limit";
    EXPECT_TRUE(Judge(MailFrom(kPlain, {}))) << "AllMail needs no measure";

    prefs.WriteInt(kAllMailValue, 0);
    prefs.WriteInt(kAutoRecognizeValue, 0);
    EXPECT_FALSE(Judge(MailFrom(kPlain, {"Hello, how are you?"}))) << "only the rules choose";
    // One complete rule comes before the "Foo" that stops the parser; it matches because the
    // subject in kPlain contains "question".
    prefs.WriteString(kMailerRuleValue,
                      "Rule\n{\n1\nq\n1\n1\n1\nWordContainSubjectRule\n{\nWordRule\n{\nMailRule\n{\n0\n}\n8\n"
                      "question\n1\n1\n1\n}\n}\n}\nFoo\n");
    EXPECT_TRUE(Judge(MailFrom(kPlain, {SixtyPercentJapanese()}))) << "a rule read before the error counts";
    EXPECT_TRUE(Judge(MailFrom(kPlain, {}))) << "rules need no measure";

    prefs.WriteInt(kAutoRecognizeValue, 1);
    EXPECT_FALSE(Judge(MailFrom(kPlain, {}))) << "an unmeasurable body ends the decision before the rules";
    // This subject lacks the stored rule's word, so only the rate can say yes: 40 is enough once
    // the least is 30.
    prefs.WriteInt(kEnglishRateValue, 30);
    EXPECT_TRUE(Judge(MailFrom({"Subject: x", "Content-Type: text/plain"}, {SixtyPercentJapanese()})));
}

TEST(TranslationDecisionTest, EnglishRateIsExact) {
    EXPECT_EQ(40, EnglishRate(MailFrom(kPlain, {SixtyPercentJapanese()})));
    // Line ends count as bytes, so the empty line still adds 2: 7 bytes in all, none of them
    // double-byte.
    EXPECT_EQ(100, EnglishRate(MailFrom(kPlain, {"abc", ""})));
    EXPECT_THROW(EnglishRate(MailFrom(kPlain, {})), EmptyBodyError);
}

}  // namespace
}  // namespace mv::mail
