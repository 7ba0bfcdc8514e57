// The host's stand-in translation window: how it forms its output, and runs
// through the engines built beside the programs, in this process and in the
// host program.

#include "officeaddins/mail/engine_window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "officeaddins/mail/mail_copy.h"
#include "officeaddins/mail/native_messaging.h"
#include "platform/com/apartment.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::mail {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Marks each paragraph the engine is given; fails on "fail".
bool Bracketing(std::string_view paragraph, std::string& translated) {
    // Returns before touching the output, so a failing paragraph leaves nothing behind in it.
    if (paragraph == "fail") return false;
    translated = "<" + std::string(paragraph) + ">";
    return true;
}

TEST(FormTranslation, ParagraphsAreTranslatedOneByOneAndFormedByMode) {
    // Mode 2 gives the translations alone. Mode 3 puts each source paragraph, with its own line
    // breaks, before its translation. However many empty lines part two paragraphs, the output has
    // one, and line ends come out as CRLF even when the input has bare LF.
    struct Case {
        const char* text;
        int mode;
        const char* expected;
    } cases[] = {
        {"Hello.", 2, "<Hello.>"},
        {"Hello.", 3, "Hello.\r\n<Hello.>"},
        // Wrapped lines are one paragraph; empty lines (with blanks) part them.
        {"I have\r\na book.\r\n \r\n\r\nYou too.\r\n", 2, "<I have a book.>\r\n\r\n<You too.>"},
        {"I have\na book.\n\nYou too.", 3, "I have\r\na book.\r\n<I have a book.>\r\n\r\nYou too.\r\n<You too.>"},
        // Japanese lines are joined without a space.
        {"私は\n本を持っています。", 2, "<私は本を持っています。>"},
        {"\r\n\r\n", 3, ""},
    };
    for (const Case& c : cases) {
        // Starting from "old" shows that the output is replaced, not appended to; for the input of
        // empty lines it must end up empty.
        std::string output = "old";
        ASSERT_TRUE(FormTranslation(c.text, c.mode, Bracketing, output)) << c.text;
        EXPECT_EQ(output, c.expected) << c.text << " mode " << c.mode;
    }
    std::string output = "untouched";
    // The first paragraph has already been translated when the second fails. The output still
    // keeps its old value, so partial results must not reach the caller.
    EXPECT_FALSE(FormTranslation("ok\n\nfail\n\nok", 2, Bracketing, output));
    EXPECT_EQ(output, "untouched");
}

class EngineWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // COM is set up for each test and balanced by CoUninitialize in TearDown, so a window must
        // not outlive the test body that made it.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // An engine inside its client finds its built-in dictionary beside the client's program.
        const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "Merovance E to J Dictionary.sdej";
        std::error_code error;
        // The link is made only when nothing is there yet, and it stays for later runs. With the
        // error_code overload a failed link does not throw.
        if (!fs::exists(beside)) fs::create_symlink(Bin() / "Merovance E to J Dictionary.sdej", beside, error);
    }
    void TearDown() override { CoUninitialize(); }
    // The folder of the built host program, where the engines lie too.
    static fs::path Bin() { return fs::path(mv::testing::BuiltFile("mvmailhost")).parent_path(); }

    // One complete run in the order the window needs: create, show, set the mode, translate, stop,
    // release. Because it ends with the release, the same window can be used for several runs,
    // also in another direction. A result of 1 means success.
    std::string Run(EngineWindow& window, int direction, int mode, std::string_view text) {
        std::string translated;
        EXPECT_TRUE(window.CreateTransWindow(direction));
        EXPECT_TRUE(window.ShowTransWindow("英和翻訳", static_cast<long>(text.size())));
        window.SetTransOutputMode(mode);
        EXPECT_EQ(window.TranslateByTransWindow(text, translated), 1);
        window.StopTransWindow();
        window.ReleaseTransWindow();
        return translated;
    }
};

TEST_F(EngineWindowTest, TheEnginesBesideTheProgramTranslateBothWays) {
    // The source is shared and names the folder to load engines from; this one window then serves
    // three runs in both directions.
    EngineWindow window(std::make_shared<EngineSource>(Bin()));
    const std::string japanese = Run(window, 0, kGenerateTranslationOnly, "I have a book.");
    // Looks for one expected word instead of a whole sentence, so the test does not depend on the
    // engine's exact wording.
    EXPECT_NE(japanese.find("本"), std::string::npos) << japanese;
    EXPECT_EQ(japanese.find("I have"), std::string::npos) << japanese;
    const std::string bilingual = Run(window, 0, kGenerateBilingual, "I have a book.\r\n\r\nI have a pen.");
    EXPECT_TRUE(bilingual.starts_with("I have a book.\r\n")) << bilingual;
    // The second source paragraph must follow an empty line and come before its own translation,
    // which shows that the modes also hold with a real engine.
    EXPECT_NE(bilingual.find("\r\n\r\nI have a pen.\r\n"), std::string::npos) << bilingual;
    const std::string english = Run(window, 1, kGenerateTranslationOnly, "本");
    EXPECT_FALSE(english.empty());
    EXPECT_EQ(english.find("本"), std::string::npos) << english;
    // Directions are 0 and 1; a number beyond them is refused at creation.
    EXPECT_FALSE(window.CreateTransWindow(2));
}

TEST_F(EngineWindowTest, WithoutAnEngineTheRunCannotStart) {
    const mv::testing::TempDir empty;
    // Building the source over an empty folder does not fail by itself. The missing engine shows
    // when a window is created, and TranslateSelectedMessages turns that into a message for the
    // user.
    EngineWindow window(std::make_shared<EngineSource>(empty.path()));
    const Direction direction = *DirectionOfKey("V4_eTQTrans");
    const SelectedMessage message{"m", "s", "Subject: s\r\n\r\nI have a book.\r\n", false};
    const auto actions = TranslateSelectedMessages(direction, {message}, true, window);
    ASSERT_EQ(actions.size(), 1u);
    // The text starts with the direction's caption, so it names the command that could not start.
    EXPECT_EQ(actions[0].m_text, "英和翻訳の起動に失敗しました。");
    std::string translated = "kept";
    // Without a created window the call answers -99, which differs from the 1 of a success, and
    // leaves the caller's string alone.
    EXPECT_EQ(window.TranslateByTransWindow("x", translated), -99);
    EXPECT_EQ(translated, "kept");
}

std::string Framed(const std::string& message) {
    // Wraps the JSON text in the framing that the host program reads from its standard input.
    std::ostringstream out;
    WriteNativeMessage(out, message);
    return out.str();
}

// The host program's answer to one click on the list over `raw`.
json ProgramAnswer(const std::string& key, const std::string& raw, const std::string& outputMode) {
    const auto dir = mv::testing::ProcessTempDir();
    // The extra pair of braces makes "messages" an array with one object. The raw mail goes
    // through BytesToBinaryString because a JSON string must be valid text, while a mail may hold
    // bytes of any character set.
    const json request = {{"id", 1},
                          {"cmd", "click"},
                          {"key", key},
                          {"outputMode", outputMode},
                          {"messages", {{{"id", "a"}, {"subject", "s"}, {"raw", BytesToBinaryString(raw)}}}}};
    mv::testing::WriteFile(dir / "in.bin", Framed(request.dump()));
    // The shell feeds the request in as standard input. The end of that file is also the end of
    // the host's input, and the host must then leave with exit code 0.
    const std::string command = mv::testing::BuiltFile("mvmailhost") + " < " + (dir / "in.bin").string() + " > " +
                                (dir / "out.bin").string();
    // std::system waits for the host to finish, so out.bin is complete when it is read below.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::istringstream out(mv::testing::ReadFile(dir / "out.bin"));
    std::string message;
    EXPECT_EQ(ReadNativeMessage(out, message), ReadResult::Message);
    return json::parse(message);
}

TEST(MailHostProgram, TranslatesMailsIntoCopiesWithTheEnginesBesideIt) {
    const json english = ProgramAnswer("V4_eTQTrans", "Subject: A book\r\n\r\nI have a book.\r\n", "訳のみ");
    ASSERT_EQ(english["actions"].size(), 1u) << english;
    // Fatal, because "copy" is read as a string next and its conversion would throw if the action
    // were a message without one.
    ASSERT_EQ(english["actions"][0]["kind"], "import") << english;
    // The copy comes back in the same binary string form as the raw mail went in and must be
    // turned into bytes before it is parsed.
    const std::string copy = BinaryStringToBytes(english["actions"][0]["copy"].get<std::string>());
    EXPECT_TRUE(copy.starts_with("Subject: [J]A book\r\n")) << copy;
    std::string body;
    ASSERT_TRUE(PlainTextBody(copy, body));
    EXPECT_NE(body.find("本"), std::string::npos) << body;

    const json japanese = ProgramAnswer(
        "V4_eTWTrans",
        "Subject: =?UTF-8?B?5pys?=\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n\xe6\x9c\xac\r\n", "対訳");
    ASSERT_EQ(japanese["actions"].size(), 1u) << japanese;
    const std::string reverse = BinaryStringToBytes(japanese["actions"][0]["copy"].get<std::string>());
    ASSERT_TRUE(PlainTextBody(reverse, body));
    // Bilingual: the source paragraph, then its English.
    EXPECT_TRUE(body.starts_with("本\r\n")) << body;
    // The body must be longer than the source paragraph; this proves that a translation follows
    // without fixing its words.
    EXPECT_GT(body.size(), std::string("本\r\n").size()) << body;
}

}  // namespace
}  // namespace mv::officeaddins::mail
