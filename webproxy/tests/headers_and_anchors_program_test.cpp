// The headers-and-anchors display through the PiloWebProxy program in its
// own process, with the add-in line's real engine reached through the
// registered helper library and engine locator: pages come back with the
// translations of their titles, headings and links, as UTF-8.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/net/socket_io.h"
#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"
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
TEST_F(HeadersAndAnchorsProgramTest, ChromiumShowsTheTranslationsInPlace) {
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    // A 1x1 GIF, fetched relative to the page through the BASE.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                          "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                          43);
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8";
    struct Case {
        const char* name;
        const char* charset;   // iconv's name
        const char* header;    // the Content-Type
        const char* meta;      // a META declaration, or ""
    } cases[] = {
        {"utf8", "UTF-8", "text/html; charset=utf-8", ""},
        {"sjis", "SHIFT_JIS", "text/html; charset=Shift_JIS", ""},
        {"eucjp", "EUC-JP", "text/html", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=EUC-JP\">"},
        {"jis", "ISO-2022-JP", "text/html", ""},
    };
    mv::testing::TempDir profile;
    const char* build = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path shots = std::filesystem::path(build ? build : MV_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    for (const Case& c : cases) {
        const std::string page =
            std::string("<HTML><HEAD>") + c.meta + "<TITLE>Good morning</TITLE></HEAD><BODY><H1>Welcome</H1><P>" +
            japanese + "</P><IMG SRC=\"pic.gif\"><P id=r>waiting</P><H2>Read <A HREF=\"more.html\">the new books</A></H2>"
            "<SCRIPT>window.onload=function(){document.getElementById('r').textContent='image '+"
            "document.images[0].naturalWidth;};</SCRIPT></BODY></HTML>";
        const std::optional<std::string> encoded = mv::testing::Iconv(page, c.charset, "UTF-8");
        ASSERT_TRUE(encoded.has_value()) << c.name;
        TestHttpServer server([&](const std::string& request, int socket) {
            if (request.find(" /d/page.html ") != std::string::npos) net::SendAll(socket, Response(c.header, *encoded));
            if (request.find(" /d/pic.gif ") != std::string::npos) net::SendAll(socket, Response("image/gif", gif));
        });
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) +
                                "/English_toJapanese|TranslatePageHAndA|127.0.0.1:" + std::to_string(server.Port()) +
                                "/d/page.html";
        const std::string chromium = "timeout 90 chromium --headless=new --no-sandbox --disable-gpu --no-first-run "
                                     "--user-data-dir=" + (profile.path() / c.name).string() +
                                     " --proxy-server=http://127.0.0.1:" + std::to_string(port_) +
                                     " '--proxy-bypass-list=<-loopback>' ";
        const std::string dom =
            testing::Shell(chromium + "--virtual-time-budget=10000 --dump-dom '" + url + "' 2>/dev/null");
        EXPECT_NE(std::string::npos, dom.find("<p>" + japanese + "</p>")) << c.name << ": " << dom;
        EXPECT_TRUE(HasJapanese(Between(dom, "<h1>Welcome<font color=\"#803030\"> ", "</font></h1>")))
            << c.name << ": " << dom;
        EXPECT_TRUE(HasJapanese(Between(dom, "the new books</a><font color=\"#803030\"> ", "</font></h2>")))
            << c.name << ": " << dom;
        EXPECT_TRUE(HasJapanese(Between(dom, "<title>Good morning ", "</title>"))) << c.name << ": " << dom;
        EXPECT_NE(std::string::npos, dom.find("image 1")) << c.name << ": " << dom;

        const std::filesystem::path shot = shots / (std::string("webproxy_headers_and_anchors_") + c.name + ".png");
        std::filesystem::remove(shot);
        testing::Shell(chromium + "--window-size=800,600 --screenshot=" + shot.string() + " '" + url + "' 2>/dev/null");
        EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
    }
}

}  // namespace
}  // namespace mv::webproxy
