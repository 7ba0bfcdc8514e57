// The headers-and-anchors display through the PiloWebProxy program in its
// own process, with the add-in line's real engine reached through the
// registered helper library and engine locator: pages come back with the
// translations of their titles, headings and links, as UTF-8. Chromium's
// view of them is in translated_pages_chromium_test.cpp.

#include <gtest/gtest.h>

#include "platform/net/socket_io.h"
#include "testsupport/cp932_text.h"
#include "webproxy/engine/proxy_translation_sink.h"
#include "webproxy/tests/proxy_program_fixture.h"

namespace mv::webproxy {
namespace {

using testing::Between;
using testing::HasJapanese;
using testing::Response;
using testing::TestHttpServer;

// The headers-and-anchors display puts a blank before each translation.
const std::string kFont = std::string(testing::kFont) + " ";

using HeadersAndAnchorsProgramTest = testing::ProxyProgramTest;

TEST_F(HeadersAndAnchorsProgramTest, APageComesBackWithTranslatedHeadingsAndLinks) {
    const std::string page =
        "<HTML><HEAD><TITLE>My books</TITLE></HEAD><BODY><H1>Welcome</H1><P>\xE6\x97\xA5\xE6\x9C\xAC stays, "
        "and so does this sentence.<H2>See <A HREF=\"more.html\">the new books</A></H2></BODY></HTML>";
    const std::string response = ThroughProxy(Response("text/html; charset=utf-8", page));
    const std::string head = response.substr(0, response.find("\r\n\r\n") + 4);
    const std::string body = testing::Body(response);
    EXPECT_EQ(0u, head.find("HTTP/1.0 200 OK\r\n")) << head;
    EXPECT_NE(std::string::npos, head.find("Content-Type: text/html;charset=UTF-8\r\n")) << head;
    EXPECT_EQ(std::string::npos, head.find("Content-Length")) << head;

    // The title gets its translation without FONT, the headings with it; the link
    // inside the heading gets none of its own; the paragraph stays as it was.
    EXPECT_TRUE(HasJapanese(Between(body, "<TITLE>My books ", "</TITLE>"))) << body;
    EXPECT_TRUE(HasJapanese(Between(body, std::string("<H1>Welcome") + kFont, "</FONT></H1>"))) << body;
    EXPECT_TRUE(HasJapanese(Between(body, std::string("<A HREF=\"more.html\">the new books</A>") + kFont,
                                    "</FONT></H2>")))
        << body;
    EXPECT_NE(std::string::npos, body.find("<P>\xE6\x97\xA5\xE6\x9C\xAC stays, and so does this sentence.<H2>"))
        << body;
    EXPECT_NE(std::string::npos, body.find("charset=unicode")) << body;
    EXPECT_NE(std::string::npos,
              body.find("<BASE href=\"http://127.0.0.1:" + std::to_string(serverPort_) + "/d/page.html\">"))
        << body;
}

// Text the display leaves alone comes back character for character, from
// pages in UTF-8 and Latin-1, named by the header, by META or by nothing.
TEST_F(HeadersAndAnchorsProgramTest, WesternPagesKeepEveryCharacter) {
    const std::string latin = "caf\u00E9 in M\u00FCnchen\u00A0\u00A9 2024, na\u00EFve";
    const std::string wide = latin + " \u2014 \u201CSee\u201D 5 \u20AC \U0001F600 \U00020BB7 \uD55C\uAD6D\uC5B4 "
                                     "\u0420\u0443\u0441\u0441\u043A\u0438\u0439";
    const auto page = [](const std::string& head, const std::string& text) {
        return "<HTML><HEAD>" + head + "<TITLE>Manual</TITLE></HEAD><BODY><H1>Introduction</H1><P>" + text +
               "</P></BODY></HTML>";
    };
    const std::string meta = "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">";
    const auto latin1 = [](const std::string& utf8) { return *mv::testing::Iconv(utf8, "ISO-8859-1", "UTF-8"); };
    const struct {
        const char* name;
        std::string contentType;
        std::string body;
        std::string text;
    } cases[] = {
        {"UTF-8 by header", "text/html; charset=utf-8", page("", wide), wide},
        {"UTF-8 named by nothing", "text/html", page("", wide), wide},
        {"UTF-8 by a short META", "text/html", page("<meta charset=\"utf-8\">", wide), wide},
        {"Latin-1 by header", "text/html; charset=iso-8859-1", latin1(page("", latin)), latin},
        {"Latin-1 by META", "text/html", latin1(page(meta, latin)), latin},
        {"Latin-1 named by nothing", "text/html", latin1(page("", latin)), latin},
    };
    for (const auto& c : cases) {
        const std::string body = testing::Body(ThroughProxy(Response(c.contentType, c.body)));
        EXPECT_NE(std::string::npos, body.find("<P>" + c.text + "</P>")) << c.name << "\n" << body;
    }
}

TEST_F(HeadersAndAnchorsProgramTest, JapanesePagesArriveAsUTF8) {
    const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8";
    const std::string page = "<HTML><BODY><P>" + text + "<H1>Hello</H1></BODY></HTML>";
    for (const char* charset : {"Shift_JIS", "EUC-JP", "ISO-2022-JP"}) {
        const std::optional<std::string> encoded = mv::testing::Iconv(page, charset, "UTF-8");
        ASSERT_TRUE(encoded.has_value());
        const std::string body =
            testing::Body(ThroughProxy(Response(std::string("text/html; charset=") + charset, *encoded)));
        EXPECT_NE(std::string::npos, body.find("<P>" + text + "<H1>Hello")) << charset << ": " << body;
        EXPECT_TRUE(HasJapanese(Between(body, std::string("<H1>Hello") + kFont, "</FONT></H1>"))) << charset;
    }
}

TEST_F(HeadersAndAnchorsProgramTest, PagesThatAreNotTextPassUnchanged) {
    const std::string image = "GIF89a\x01\x02<H1>x</H1>";
    EXPECT_EQ(image, testing::Body(ThroughProxy(Response("image/gif", image))));
}

// The translated and the interlinear displays: the engine's run of the page.
TEST_F(HeadersAndAnchorsProgramTest, TranslatedAndInterlinearPagesComeFromTheEnginesRun) {
    const std::string page =
        "<HTML><HEAD><TITLE>My books</TITLE></HEAD><BODY><P>I see the new books.<P>The house is big.";
    const std::string translated =
        testing::Body(ThroughProxy(Response("text/html; charset=utf-8", page), "TranslatePage|"));
    EXPECT_NE(std::string::npos, translated.find("charset=unicode")) << translated;
    EXPECT_TRUE(HasJapanese(Between(translated, "<TITLE>", "</TITLE>"))) << translated;
    EXPECT_TRUE(HasJapanese(Between(translated, "<P>", "<P>"))) << translated;
    EXPECT_EQ(std::string::npos, translated.find(kElementClosingText)) << "no errors, no trailer";

    const std::string both =
        testing::Body(ThroughProxy(Response("text/html; charset=utf-8", page), "TranslatePageInterlinear|"));
    const std::string passage = "<P>I see the new books.<BR><FONT COLOR=\"#803030\">";
    EXPECT_TRUE(HasJapanese(Between(both, passage, "</FONT><P>The house is big.<BR>"))) << both;
    EXPECT_TRUE(HasJapanese(Between(both, "<TITLE>My books", "</TITLE>"))) << both;
}

// Headless Chromium through the proxy: pages in four charsets, the charset
// named by the header, a META declaration or nothing at all.
}  // namespace
}  // namespace mv::webproxy
