/*
 * Runs TranslatedMailBuilder over small mails, with a real Tenzo2000Engine talking to the fake COM
 * engine, and compares the lines and headers that result. In plain text the original lines stay
 * and each paragraph is followed by its translation in rows that begin with a bar; in HTML the
 * translation takes the place of the page. A translation that fails puts a notice in the mail and
 * the build still succeeds. Each mail goes through PrepareForTranslation before
 * BuildTranslatedMail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "mailproxy/mail/mail_messages.h"
#include "mailproxy/translate/testing/fake_engine.h"
#include "mailproxy/translate/tests/mail_samples.h"
#include "mailproxy/translate/translated_mail_builder.h"
#include "platform/com/apartment.h"
#include "platform/win32/codepage.h"

namespace mv::mail {
namespace {

using testing::FakeEngine;
using testing::MailFrom;

// The notice as the builder puts it in a body: UTF-8.
std::string Notice(UINT id) {
    std::string text;
    EXPECT_TRUE(LoadResourceString(id, text));
    // The resource text is read as code page 932, so it has to pass through UTF-16 to become
    // UTF-8.
    return ToNarrow(ToWide(text, 932), CP_UTF8);
}

// The builder works on the fixture's own engine, so a test that closes the engine changes what the
// builder gets; the engine is declared first because the builder is constructed from it. TearDown
// closes the engine while the installation and COM are still there.
class TranslatedMailBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        installation = std::make_unique<testing::FakeEngineInstallation>();
        ASSERT_TRUE(engine.Open());
    }
    void TearDown() override {
        engine.Close();
        installation.reset();
        CoUninitialize();
    }

    // The body of a flat text/plain mail after building.
    Lines BuiltBody(const Lines& body) {
        EMail2 mail = MailFrom({"Subject: s", "Content-Type: text/plain"}, body);
        testing::PrepareForTranslation(mail);
        // Must hold for failed translations too: FailuresLeaveNotices comes through here and
        // expects a notice in the body, not a false result.
        EXPECT_TRUE(builder.BuildTranslatedMail(mail));
        Lines lines;
        mail.GetBodyLines(lines);
        return lines;
    }

    std::unique_ptr<testing::FakeEngineInstallation> installation;
    Tenzo2000Engine engine;
    TranslatedMailBuilder builder{engine};
};

TEST_F(TranslatedMailBuilderTest, ParagraphsAndTheirTranslations) {
    const std::string t = std::string("訳");
    struct Case {
        const char* what;
        Lines body;
        Lines expected;
    };
    // A paragraph ends at an empty line, a change of quoting or a deeper indent. One more blank
    // ends it only when a new sentence follows: Next splits, next joins, and the joined
    // translation takes the indent of the last line. A blank follows 訳 where an unquoted,
    // unindented paragraph opens the mail or comes after an empty line; a paragraph that starts
    // quoted, indented or right after a change of quoting has none.
    const Case cases[] = {
        {"two lines, one paragraph", {"Hello.", "How are you?"}, {"Hello.", "How are you?", "|" + t + " Hello. How are you?"}},
        {"quoting changes", {"> Thanks.", "I agree."}, {"> Thanks.", "|> " + t + "Thanks.", "I agree.", "|" + t + "I agree."}},
        {"first-line indent joins", {"    Indented start", "continues here"},
         {"    Indented start", "continues here", "|" + t + "Indented start continues here"}},
        {"one more blank after a sentence", {"A line.", " Next one."},
         {"A line.", "|" + t + " A line.", " Next one.", "|" + t + "Next one."}},
        {"one more blank, no new sentence", {"A line.", " next one."},
         {"A line.", " next one.", "| " + t + " A line. next one."}},
        {"deeper indent", {"Top", "   deep"}, {"Top", "|" + t + " Top", "   deep", "|   " + t + "deep"}},
        {"blank line flushes first", {"Para one.", "", "Para two."},
         {"Para one.", "|" + t + " Para one.", "", "Para two.", "|" + t + " Para two."}},
        {"quote-only line", {"> a", ">", "> b"}, {"> a", "|> " + t + "a", ">", "> b", "|> " + t + "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, BuiltBody(c.body)) << c.what;
}

TEST_F(TranslatedMailBuilderTest, TranslationsThatComeBackOutOfOrderFollowTheirOwnParagraphs) {
    // The paragraphs go at once; the first ones take longest, so that the
    // answers come back last to first.
    FakeEngine().translate = [](const std::u16string& in, std::u16string& out) {
        // Looks for the P instead of counting from the start, because the text may arrive with a
        // blank before it. Calls overlap here, so the lambda touches nothing but its arguments.
        const std::u16string number = in.substr(in.find(u'P') + 1);
        // P0 waits 24 ms and P11 only 2 ms, which turns the order of the answers round.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * (12 - std::stoi(ToNarrow(number, CP_UTF8)))));
        out = u"T" + number;
        return S_OK;
    };
    Lines body;
    Lines expected;
    for (int i = 0; i < 12; ++i) {
        const std::string text = "P" + std::to_string(i);
        // Quoted and plain paragraphs in turn, a blank line after each.
        const std::string prefix = i % 3 == 0 ? "> " : "";
        body.push_back(prefix + text);
        // The separator keeps the quoting of its paragraph, so a quoted one is closed by a line
        // with only the quote mark.
        body.push_back(i % 3 == 0 ? ">" : "");
        expected.push_back(prefix + text);
        expected.push_back("|" + prefix + "T" + std::to_string(i));
        expected.push_back(i % 3 == 0 ? ">" : "");
    }
    EXPECT_EQ(expected, BuiltBody(body));
    // One engine call for each paragraph, none for the separators.
    EXPECT_EQ(12u, FakeEngine().sources.size());
}

TEST_F(TranslatedMailBuilderTest, DoubleByteTranslationsWrapAt72Bytes) {
    FakeEngine().translate = [](const std::u16string&, std::u16string& out) {
        // 100 characters at two bytes each make rows of 36, 36 and 28. The count is in double-byte
        // terms: in UTF-8 a full row has 108 bytes, and the leading bar is not counted either.
        out.assign(100, u'あ');
        return S_OK;
    };
    const Lines lines = BuiltBody({"Text."});
    ASSERT_EQ(4u, lines.size());
    std::string row;
    for (int i = 0; i < 36; ++i) row += std::string("あ");
    EXPECT_EQ("|" + row, lines[1]);
    EXPECT_EQ("|" + row, lines[2]);
    std::string rest;
    for (int i = 0; i < 28; ++i) rest += std::string("あ");
    EXPECT_EQ("|" + rest, lines[3]);

    Lines wrapped;
    // At 71 bytes the row is not full yet, so the two-byte character still goes in whole and the
    // row ends at 73; splitting it would spoil the character.
    TranslatedMailBuilder::WrapTranslation("|", std::string(71, 'a') + std::string("あ") + "b", wrapped);
    EXPECT_EQ((Lines{"|" + std::string(71, 'a') + std::string("あ"), "|b"}), wrapped) << "a piece of 71 bytes takes one more";
    wrapped.clear();
    // An empty translation adds no row, not even a lone bar.
    TranslatedMailBuilder::WrapTranslation("|", "", wrapped);
    EXPECT_TRUE(wrapped.empty());
}

TEST_F(TranslatedMailBuilderTest, FailuresLeaveNotices) {
    // The source limit for a plain paragraph lies below 40000 bytes. The original line stays in
    // front of the notice, so the reader loses nothing.
    EXPECT_EQ((Lines{std::string(40000, 'a'), Notice(IDS_REPORT_PARSE_FAILED)}), BuiltBody({std::string(40000, 'a')}));
    EXPECT_TRUE(FakeEngine().sources.empty()) << "the long paragraph never reached the engine";

    FakeEngine().translate = [](const std::u16string&, std::u16string&) { return E_FAIL; };
    EXPECT_EQ((Lines{"Hi.", Notice(IDS_REPORT_ENGINE_ERROR)}), BuiltBody({"Hi."}));

    // Here the short source passes and the answer is what exceeds the limit, which has a notice of
    // its own.
    FakeEngine().translate = [](const std::u16string&, std::u16string& out) {
        out.assign(40000, u'x');
        return S_OK;
    };
    EXPECT_EQ((Lines{"Hi.", Notice(IDS_REPORT_RESULT_FAILED)}), BuiltBody({"Hi."}));

    engine.Close();
    EXPECT_EQ((Lines{"Hi.", Notice(IDS_REPORT_ENGINE_PROBLEM)}), BuiltBody({"Hi."}));
    // In a plain body the whole notice is one entry of Lines, line feed included, which is why
    // BuiltBody can be compared with Notice directly.
    EXPECT_NE(std::string::npos, Notice(IDS_REPORT_ENGINE_PROBLEM).find('\n')) << "one entry with its line feed";
    EXPECT_EQ(std::string("| 翻訳結果の処理に失敗しました - PiloMailProxy"), TranslatedMailBuilder::FailureNotice(-9));
}

TEST_F(TranslatedMailBuilderTest, FlatMailHeaders) {
    EMail2 mail = MailFrom({"Subject: Greetings", "Content-Type: text/plain; charset=us-ascii"}, {"Hello."});
    testing::PrepareForTranslation(mail);
    ASSERT_TRUE(builder.BuildTranslatedMail(mail));
    std::vector<std::string> values;
    mail.FindHeader("Subject", values);
    EXPECT_EQ((std::vector<std::string>{"TR: Greetings"}), values);
    values.clear();
    mail.FindHeader("Content-Type", values);
    // The charset the mail came with is replaced, not joined by a second one.
    EXPECT_EQ((std::vector<std::string>{"text/plain; charset=iso-2022-jp"}), values);

    // A mail without a subject must not gain one that holds only the TR: mark.
    EMail2 nameless = MailFrom({"Content-Type: text/plain"}, {"Hello."});
    testing::PrepareForTranslation(nameless);
    ASSERT_TRUE(builder.BuildTranslatedMail(nameless));
    values.clear();
    EXPECT_FALSE(nameless.FindHeader("Subject", values));
}

TEST_F(TranslatedMailBuilderTest, HtmlParts) {
    FakeEngine().translate = [](const std::u16string& in, std::u16string& out) {
        // The second paragraph says last only if more than three characters arrived, so an empty
        // or cut source would show in the result.
        out = u"<p>訳</p>\n<p>" + std::u16string(in.size() > 3 ? u"last" : u"") + u"</p>";  // no final line feed
        return S_OK;
    };
    const std::string page = "Subject: page\r\nContent-Type: text/html\r\n\r\n<p>Hello.</p>\r\n<p>Bye.</p>\r\n";
    EMail2 mail = testing::MailFromText(page);
    testing::PrepareForTranslation(mail);
    ASSERT_TRUE(builder.BuildTranslatedMail(mail));
    Lines lines;
    mail.GetPartLines(0, lines);
    EXPECT_EQ((Lines{"<p>" + std::string("訳") + "</p>", "<p>last</p>"}), lines) << "the last line without line feed stays";
    // The page goes over in one piece with its CR LF line ends, not paragraph by paragraph as
    // plain text does.
    EXPECT_EQ(u"<p>Hello.</p>\r\n<p>Bye.</p>\r\n", FakeEngine().sources.at(0));
    EXPECT_EQ((std::vector<std::u16string>{u"1"}), FakeEngine().htmlAtCall);
    std::vector<std::string> values;
    EMail2::FindHeader(mail.m_head, "Content-Type", values);
    EXPECT_EQ((std::vector<std::string>{"text/html; charset=iso-2022-jp"}), values) << "one part: the mail's head";
    values.clear();
    EMail2::FindHeader(mail.m_head, "Subject", values);
    EXPECT_EQ((std::vector<std::string>{"TR: page"}), values);

    // The page above left its source in the shared record, which would spoil the check that
    // nothing is sent for the large one.
    FakeEngine().sources.clear();
    // 131072 characters plus the line end are over the source limit for HTML.
    const std::string big = "Subject: big\r\nContent-Type: text/html\r\n\r\n" + std::string(131072, 'a') + "\r\n";
    EMail2 large = testing::MailFromText(big);
    testing::PrepareForTranslation(large);
    ASSERT_TRUE(builder.BuildTranslatedMail(large));
    lines.clear();
    large.GetPartLines(0, lines);
    Lines notice;
    // Unlike in a plain body, the notice is split into lines here and set between two lines of
    // HTML, and the original page is gone.
    EMail2::SplitLines(Notice(IDS_REPORT_PARSE_FAILED), notice);
    Lines expected{"<HTML><HEAD><BODY>"};
    expected.insert(expected.end(), notice.begin(), notice.end());
    expected.push_back("</BODY></HEAD></HTML>");
    EXPECT_EQ(expected, lines);
    EXPECT_TRUE(FakeEngine().sources.empty());
}

TEST_F(TranslatedMailBuilderTest, MultipartKeepsOtherPartsAndMarksEachTextPart) {
    // One text part to translate and one base64 attachment that has to pass unchanged.
    const std::string text =
        "Subject: mixed\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nHello.\r\n"
        "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b--\r\n";
    EMail2 mail = testing::MailFromText(text);
    testing::PrepareForTranslation(mail);
    ASSERT_TRUE(builder.BuildTranslatedMail(mail));
    std::vector<std::string> values;
    EMail2::FindHeader(mail.m_head, "Content-Type", values);
    // With several parts the new charset belongs to the head of the text part, so the mail's own
    // Content-Type keeps its boundary and gains nothing.
    EXPECT_EQ((std::vector<std::string>{"multipart/mixed; boundary=\"b\""}), values);
    const Lines written = testing::WrittenLines(mail);
    // Compares whole lines, so a header with something added or a changed attachment line would
    // not be found.
    const auto has = [&](const std::string& line) {
        return std::find(written.begin(), written.end(), line) != written.end();
    };
    EXPECT_TRUE(has("Content-Type: text/plain; charset=iso-2022-jp"));
    EXPECT_TRUE(has("|" + std::string("訳") + " Hello."));
    EXPECT_TRUE(has("AAEC"));
    // Only the text part went to the engine; the attachment did not.
    EXPECT_EQ(1u, FakeEngine().sources.size());
}

}  // namespace
}  // namespace mv::mail
