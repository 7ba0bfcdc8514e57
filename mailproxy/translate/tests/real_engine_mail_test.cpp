// Mails judged, built and encoded through the add-in line's real engine and
// the preferences component, both registered in this test's registry by
// their own programs.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mailproxy/mail/mail_coder.h"
#include "mailproxy/translate/tenzo2000_engine.h"
#include "mailproxy/translate/tests/mail_samples.h"
#include "mailproxy/translate/translated_mail_builder.h"
#include "mailproxy/translate/translation_decision.h"
#include "platform/com/apartment.h"
#include "testsupport/cp932_text.h"

extern char** environ;

namespace mv::mail {
namespace {

void RunProgram(const std::string& name, const char* argument) {
    const char* dir = std::getenv("MV_BINARY_DIR");
    const std::string program = std::string(dir ? dir : MV_BINARY_DIR) + "/bin/" + name;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ)) << program;
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << " " << argument;
}

class RealEngineMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        RunProgram("PiloEngine", "/RegServer");
        RunProgram("PiloEJTransPref", "/RegServer");
        // An engine running inside its client finds its built-in dictionary
        // beside the client's program.
        const char* dir = std::getenv("MV_BINARY_DIR");
        const std::filesystem::path bin = std::filesystem::path(dir ? dir : MV_BINARY_DIR) / "bin";
        const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                             "Merovance E to J Dictionary.sdej";
        std::error_code error;
        if (!std::filesystem::exists(beside))
            std::filesystem::create_symlink(bin / "Merovance E to J Dictionary.sdej", beside, error);
    }
    void TearDown() override { CoUninitialize(); }

    // The thread's four steps; the mail's lines as the mail program gets them.
    Lines Translate(EMail2& mail) {
        const MailCoder coder;
        if (mail.m_kind == kFlatKindTextPlain) mail.SetFlat(true);
        EXPECT_TRUE(coder.DecodeTextParts(mail));
        EXPECT_TRUE(ShouldTranslate(mail));
        EXPECT_TRUE(builder.BuildTranslatedMail(mail));
        EXPECT_TRUE(coder.EncodeTextParts(mail));
        return testing::WrittenLines(mail);
    }

    Tenzo2000Engine engine;
    TranslatedMailBuilder builder{engine};
};

// The lines after the first empty line that follows `from`, up to a boundary line.
std::string TextAfter(const Lines& lines, std::size_t from) {
    std::size_t i = from;
    while (i < lines.size() && !lines[i].empty()) ++i;
    std::string text;
    for (++i; i < lines.size() && lines[i].rfind("--", 0) != 0; ++i) text += lines[i] + "\n";
    return text;
}

// "=XX" escapes undone, soft line breaks joined.
std::string QuotedPrintableBytes(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else if (text[i] == '=' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

TEST_F(RealEngineMailTest, PlainAndAlternativeMailsComeOutAsJis) {
    ASSERT_TRUE(engine.Open());
    EMail2 plain = testing::MailFrom({"Subject: A book", "Content-Type: text/plain; charset=us-ascii"},
                                     {"I have a book.", "", "> You have a pen."});
    const Lines written = Translate(plain);
    EXPECT_NE(written.end(), std::find(written.begin(), written.end(), "Subject: TR: A book"));
    EXPECT_NE(written.end(), std::find(written.begin(), written.end(), "Content-Type: text/plain; charset=iso-2022-jp"));
    const std::string body = TextAfter(written, 0);
    const auto utf8 = mv::testing::Iconv(body, "UTF-8", "ISO-2022-JP");
    ASSERT_TRUE(utf8) << body;
    EXPECT_NE(std::string::npos, utf8->find("I have a book.\n|")) << *utf8;
    EXPECT_NE(std::string::npos, utf8->find("本")) << *utf8;
    EXPECT_NE(std::string::npos, utf8->find("> You have a pen.\n|> ")) << *utf8;

    const std::string alternative =
        "Subject: Two kinds\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"xx\"\r\n\r\n"
        "--xx\r\nContent-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "I have a book.\r\n"
        "--xx\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<html><body><p>I have a book.</p></body></html>\r\n"
        "--xx--\r\n";
    EMail2 mail = testing::MailFromText(alternative);
    const Lines lines = Translate(mail);
    const auto plainPart = std::find(lines.begin(), lines.end(), "Content-Type: text/plain; charset=iso-2022-jp");
    ASSERT_NE(lines.end(), plainPart);
    // The part keeps its quoted-printable transfer encoding.
    const std::string text = QuotedPrintableBytes(TextAfter(lines, static_cast<std::size_t>(plainPart - lines.begin())));
    const auto decoded = mv::testing::Iconv(text, "UTF-8", "ISO-2022-JP");
    ASSERT_TRUE(decoded) << text;
    EXPECT_NE(std::string::npos, decoded->find("本")) << *decoded;
    const auto htmlPart = std::find(lines.begin(), lines.end(), "Content-Type: text/html; charset=iso-2022-jp");
    ASSERT_NE(lines.end(), htmlPart);
    const std::string html = TextAfter(lines, static_cast<std::size_t>(htmlPart - lines.begin()));
    const auto page = mv::testing::Iconv(html, "UTF-8", "ISO-2022-JP");
    ASSERT_TRUE(page) << html;
    EXPECT_NE(std::string::npos, page->find("本")) << *page;
    EXPECT_NE(std::string::npos, page->find("<p>")) << *page;
}

}  // namespace
}  // namespace mv::mail
