// Mails judged, built and encoded through the add-in line's real engine and
// the preferences component, both registered in this test's registry by
// their own programs.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mailproxy/mail/mail_coder.h"
#include "mailproxy/translate/tenzo2000_engine.h"
#include "mailproxy/translate/tests/mail_samples.h"
#include "mailproxy/translate/translated_mail_builder.h"
#include "mailproxy/translate/translation_decision.h"
#include "platform/com/apartment.h"
#include "mailproxy/mail/mail_text.h"
#include "mailproxy/mail/transfer_coders.h"
#include "mailproxy/mail/tests/mail_fixture.h"
#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"

// Passed to posix_spawn below, so that the registering programs run in the test's own environment.
extern char** environ;

namespace mv::mail {
namespace {

// Runs a program of the build with one argument and waits until it has ended. The directory is the
// MV_BINARY_DIR of the environment or, without it, the macro of the same name fixed at build time.
// It returns void because the ASSERT macros need that.
void RunProgram(const std::string& name, const char* argument) {
    const char* dir = std::getenv("MV_BINARY_DIR");
    const std::string program = std::string(dir ? dir : MV_BINARY_DIR) + "/bin/" + name;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ)) << program;
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first; a program
    // ended by a signal fails here too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << " " << argument;
}

// Registers the engine and the preferences component before each test and takes a mail through the
// whole chain, from decoding to the lines written.
class RealEngineMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // Both registrations must be complete before engine.Open looks up the ProgIDs, which holds
        // because RunProgram waits for the exit.
        RunProgram("PiloEngine", "/RegServer");
        RunProgram("PiloEJTransPref", "/RegServer");
        // An engine running inside its client finds its built-in dictionary
        // beside the client's program.
        const char* dir = std::getenv("MV_BINARY_DIR");
        const std::filesystem::path bin = std::filesystem::path(dir ? dir : MV_BINARY_DIR) / "bin";
        const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                             "Merovance E to J Dictionary.sdej";
        // With an error_code the call below does not throw, for instance when another test process
        // makes the link just after the check.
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
        // Judged after the decoding, so that it works on text and not on base64 or
        // quoted-printable. The steps use EXPECT because ASSERT cannot stand in a function that
        // returns a value.
        EXPECT_TRUE(ShouldTranslate(mail));
        EXPECT_TRUE(builder.BuildTranslatedMail(mail));
        EXPECT_TRUE(coder.EncodeTextParts(mail));
        return testing::WrittenLines(mail);
    }

    // Declared before the builder, which is constructed from it, and so destroyed after it.
    Tenzo2000Engine engine;
    TranslatedMailBuilder builder{engine};
};

// The lines after the first empty line that follows `from`, up to a boundary line.
std::string TextAfter(const Lines& lines, std::size_t from) {
    std::size_t i = from;
    while (i < lines.size() && !lines[i].empty()) ++i;
    std::string text;
    // The first ++i steps over the empty line; if there was none, the result is empty. Any line
    // that begins with "--" ends the text, "--xx" and "--xx--" alike.
    for (++i; i < lines.size() && lines[i].rfind("--", 0) != 0; ++i) text += lines[i] + "\n";
    return text;
}

// "=XX" escapes undone, soft line breaks joined.
std::string QuotedPrintableBytes(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The lines come joined by a bare LF, so a soft break is two characters here, not three as
        // on the wire.
        if (text[i] == '=' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else if (text[i] == '=' && i + 2 < text.size()) {
            // "=3D" gives 0x3D, which is "=". The two characters must be hexadecimal digits, since
            // std::stoi throws when it finds none. A "=" too near the end for an escape or a soft
            // break is kept as it stands.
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
    // The original is us-ascii; with Japanese added, the text is declared as iso-2022-jp and must
    // convert from it.
    EXPECT_NE(written.end(), std::find(written.begin(), written.end(), "Content-Type: text/plain; charset=iso-2022-jp"));
    const std::string body = TextAfter(written, 0);
    const auto utf8 = mv::testing::Iconv(body, "UTF-8", "ISO-2022-JP");
    ASSERT_TRUE(utf8) << body;
    // A translation follows its paragraph on a line that starts with "|"; under a quoted paragraph
    // the "> " comes before the bar. The character 本 is not in the English, so it can only come
    // from the translation, and the check leaves the rest of the wording open.
    EXPECT_NE(std::string::npos, utf8->find("I have a book.\n|")) << *utf8;
    EXPECT_NE(std::string::npos, utf8->find("本")) << *utf8;
    EXPECT_NE(std::string::npos, utf8->find("> You have a pen.\n|> ")) << *utf8;

    // Both parts carry the same sentence, one in quoted-printable and one with no transfer
    // encoding, so each is decoded in its own way below.
    const std::string alternative =
        "Subject: Two kinds\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"xx\"\r\n\r\n"
        "--xx\r\nContent-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "I have a book.\r\n"
        "--xx\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<html><body><p>I have a book.</p></body></html>\r\n"
        "--xx--\r\n";
    EMail2 mail = testing::MailFromText(alternative);
    const Lines lines = Translate(mail);
    // Starting from the part's own Content-Type line makes TextAfter skip that part's headers and
    // not the mail's.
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

// A mail's paragraphs go to one engine at once, each a run of its own: each
// translation is the one the engine gives the paragraph alone, and each goes
// after its own paragraph.
TEST_F(RealEngineMailTest, ParagraphsTranslatedAtOnceAreTheirTranslationsOneByOne) {
    ASSERT_TRUE(engine.Open());
    const std::vector<std::string> paragraphs = {
        "The kernel loads the module at boot. It then mounts the root file system.",
        "I have a book. The book is on the table, and my sister reads it every evening.",
        "Press the key to continue. The program writes its output to the terminal.",
        "She went to the market yesterday. She bought apples, bread and a little cheese.",
        "If the file does not exist, the command creates it. Otherwise it appends to it.",
        "We will meet at the station at noon. Please bring the tickets.",
        "The server was restarted last night because the disk was full.",
        "Thank you for your letter. I am glad that you enjoyed the trip.",
        "Run make to build the program, then run make install as root.",
        "The weather was cold, but the children played in the park all afternoon.",
    };
    std::vector<MailBody> bodies;
    Lines expected;
    for (const std::string& paragraph : paragraphs) {
        // Each paragraph goes with the same empty body here and in `bodies`, so the single results
        // joined in order are what the whole must give.
        const std::vector<MailBody> one{MailBody(paragraph), MailBody("")};
        const Lines alone = builder.TranslateBodies(one);
        expected.insert(expected.end(), alone.begin(), alone.end());
        bodies.insert(bodies.end(), one.begin(), one.end());
    }
    // Repeated because the timing of the threads differs from run to run, and a mix-up might show
    // in one only.
    for (int round = 0; round < 3; ++round) EXPECT_EQ(expected, builder.TranslateBodies(bodies)) << round;
}

// The first text/plain part of a mail as a mail program reads it, by
// Python's mail parser: its charset and its bytes without transfer encoding.
struct ReadBack {
    // In lower case, as Python gives it, and empty when the mail declares none; the expected names
    // in the table below are therefore in lower case.
    std::string charset;
    std::string bytes;
};

// One run of the parser for all the mails (it takes a while to start).
std::vector<ReadBack> ReadBackWithPython(const std::vector<std::string>& wires) {
    mv::testing::TempDir dir;
    for (std::size_t i = 0; i < wires.size(); ++i) mv::testing::WriteFile(dir / std::to_string(i), wires[i]);
    // The script stands in double quotes for the shell, so it uses only single quotes itself. It
    // gets the directory and the number of mails, and for the file "0" it writes "0.charset" and
    // "0.bytes" beside it. A mail without a text/plain part raises an error at [0], which ends the
    // run with a nonzero status.
    const std::string command =
        "python3 -c \"import email,email.policy,sys\n"
        "for i in range(int(sys.argv[2])):\n"
        " f=sys.argv[1]+'/'+str(i)\n"
        " m=email.message_from_binary_file(open(f,'rb'),policy=email.policy.compat32)\n"
        " p=[x for x in m.walk() if x.get_content_type()=='text/plain'][0]\n"
        " open(f+'.charset','w').write(p.get_content_charset() or '')\n"
        " open(f+'.bytes','wb').write(p.get_payload(decode=True))\" " +
        dir.path().string() + " " + std::to_string(wires.size());
    // One entry for each mail even when the parser fails: the empty entries then fail the caller's
    // checks, and its indexing stays in range.
    std::vector<ReadBack> back(wires.size());
    if (std::system(command.c_str()) != 0) return back;
    for (std::size_t i = 0; i < wires.size(); ++i) {
        back[i] = {mv::testing::ReadFile(dir / (std::to_string(i) + ".charset")),
                   mv::testing::ReadFile(dir / (std::to_string(i) + ".bytes"))};
    }
    return back;
}

// Lines cut at LF with any CR before it dropped.
Lines LinesOf(const std::string& text) {
    // Empty lines in the middle are kept, while the LF at the end adds none: "a", CR LF, CR LF,
    // "b", CR LF gives "a", "" and "b".
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Base64(const std::string& text) {
    Bytes encoded;
    MailBase64Coder().Encode(StringToBytes(text), encoded);
    return BytesToString(encoded);
}

// Mails in each charset and transfer encoding, through the real chain: every
// original line reads back exactly, in the same charset its bytes are the
// original bytes, and the translation added reads in the charset declared.
TEST_F(RealEngineMailTest, EveryOriginalLineSurvivesInEveryCharset) {
    ASSERT_TRUE(engine.Open());
    // The emoji and U+20BB7 take two UTF-16 units each in the text the engine is given. Hangul and
    // the accented letters have no place in ISO-2022-JP, so this mail can stay whole only in
    // UTF-8.
    const std::string utf8Text =
        "The caf\u00E9 in Z\u00FCrich is open \u2014 \u201CSee you there\u201D.\r\n"
        "\r\n"
        "It costs 5 \u20AC\u00A0\u00A9 \U0001F600 \U00020BB7 \uD55C\uAD6D\uC5B4 \u0420\u0443\u0441\u0441\u043A\u0438\u0439.\r\n";
    // Each of its characters has a single byte in ISO-8859-1, but Japanese has none there, which
    // is why these mails are expected back in UTF-8.
    const std::string latinText = "I live in M\u00FCnchen.\r\n\r\nThe ticket costs \u00A35, na\u00EFve \u00A9.\r\n";
    const std::string japaneseText =
        "\u3053\u3093\u306B\u3061\u306F\u3002\r\n\r\nI have a book in \u6771\u4EAC.\r\n";
    // The result is dereferenced without a check, so the charset must be able to hold the whole
    // text.
    const auto as = [](const std::string& text, const char* charset) {
        return *mv::testing::Iconv(text, charset, "UTF-8");
    };
    // Encoded line by line, so that CR LF stays a real line break instead of an escape. Cutting at
    // LF works for ISO-2022-JP too, whose two-byte codes stay within 0x21 to 0x7E.
    const auto qp = [](const std::string& text) {
        std::string lines;
        for (const std::string& line : LinesOf(text)) {
            Bytes encoded;
            MailQuotedPrintableCoder().Encode(StringToBytes(line), encoded);
            lines += BytesToString(encoded) + "\r\n";
        }
        return lines;
    };
    // Writes only the headers: `body` must already be in the charset and transfer encoding named.
    const auto mail = [](const std::string& charset, const std::string& encoding, const std::string& body) {
        return "Subject: Characters\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=" + charset + "\r\n" +
               (encoding.empty() ? "" : "Content-Transfer-Encoding: " + encoding + "\r\n") + "\r\n" + body;
    };
    const std::string alternative =
        "Subject: Two kinds\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"xx\"\r\n\r\n"
        "--xx\r\nContent-Type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        Base64(utf8Text) + "\r\n--xx\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n<p>caf\u00E9</p>\r\n--xx--\r\n";
    // `text` is what must read back, whatever the wire form. A mail keeps its charset where that
    // can hold Japanese, as UTF-8 and ISO-2022-JP can.
    const struct {
        const char* name;
        std::string wire;
        std::string text;       // UTF-8
        const char* charset;    // of the original
        const char* written;    // charset the translated mail declares
    } cases[] = {
        {"UTF-8, 8bit", mail("utf-8", "8bit", utf8Text), utf8Text, "UTF-8", "utf-8"},
        {"UTF-8, quoted-printable", mail("UTF-8", "quoted-printable", qp(utf8Text)), utf8Text, "UTF-8", "utf-8"},
        {"UTF-8, base64", mail("utf-8", "base64", Base64(utf8Text) + "\r\n"), utf8Text, "UTF-8", "utf-8"},
        {"UTF-8 in a multipart", alternative, utf8Text, "UTF-8", "utf-8"},
        {"ISO-8859-1, 8bit", mail("iso-8859-1", "8bit", as(latinText, "ISO-8859-1")), latinText, "ISO-8859-1",
         "utf-8"},
        {"ISO-8859-1, quoted-printable", mail("ISO-8859-1", "quoted-printable", qp(as(latinText, "ISO-8859-1"))),
         latinText, "ISO-8859-1", "utf-8"},
        {"ISO-2022-JP, 7bit", mail("iso-2022-jp", "7bit", as(japaneseText, "ISO-2022-JP")), japaneseText,
         "ISO-2022-JP", "iso-2022-jp"},
        {"ISO-2022-JP, base64", mail("ISO-2022-JP", "base64", Base64(as(japaneseText, "ISO-2022-JP")) + "\r\n"),
         japaneseText, "ISO-2022-JP", "iso-2022-jp"},
        {"ISO-2022-JP, quoted-printable",
         mail("iso-2022-jp", "quoted-printable", qp(as(japaneseText, "ISO-2022-JP"))), japaneseText, "ISO-2022-JP",
         "iso-2022-jp"},
    };
    std::vector<std::string> wires;
    // All mails are translated first, so that one run of the parser can read them; cases, wires
    // and readBack share one index.
    for (const auto& c : cases) {
        EMail2 translated = testing::MailFromText(c.wire);
        wires.push_back(testing::WireText(Translate(translated)));
    }
    const std::vector<ReadBack> readBack = ReadBackWithPython(wires);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string& wire = wires[i];
        const ReadBack& back = readBack[i];
        EXPECT_EQ(c.written, back.charset) << c.name << "\n" << wire;
        // With no charset declared, the conversion still needs a name; the comparison above has
        // already failed by then.
        const auto text = mv::testing::Iconv(back.bytes, "UTF-8", back.charset.empty() ? "ASCII" : back.charset.c_str());
        ASSERT_TRUE(text) << c.name << ": the translated mail does not read in its charset\n" << wire;
        // Every original line, in order, with translation lines between them.
        const Lines got = LinesOf(*text);
        // For each original line the walk goes forward to its next occurrence and counts the lines
        // passed that begin with "|". With A, |a, an empty line, B, |b it finds A, passes |a
        // (count 1), then finds the empty line and B. Lines after the last original are not looked
        // at. A lost line runs `at` to the end, and the check in the loop names it.
        std::size_t at = 0;
        int translations = 0;
        for (const std::string& line : LinesOf(c.text)) {
            while (at < got.size() && got[at] != line) translations += got[at++].rfind("|", 0) == 0;
            EXPECT_LT(at, got.size()) << c.name << ": lost the line " << line << "\n" << *text;
            ++at;
        }
        EXPECT_GT(translations, 0) << c.name << "\n" << *text;
        // Kept in their own charset, the original lines keep their bytes.
        if (EqualsIgnoreCase(c.charset, c.written)) {
            // Bytes are compared because different ISO-2022-JP byte sequences can read as the same
            // text; the order was checked above.
            const Lines bytes = LinesOf(back.bytes);
            for (const std::string& line : LinesOf(as(c.text, c.charset))) {
                EXPECT_NE(bytes.end(), std::find(bytes.begin(), bytes.end(), line)) << c.name << ": " << line;
            }
        }
    }
}

}  // namespace
}  // namespace mv::mail
