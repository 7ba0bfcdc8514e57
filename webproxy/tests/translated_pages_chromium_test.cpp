// Translated pages in headless Chromium through the PiloWebProxy program,
// with the add-in line's real engine behind it: the translated and the
// interlinear displays of UTF-8 and Shift_JIS pages, and the
// headers-and-anchors display in four Japanese encodings. Screenshots go to
// the build's screenshots folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/net/socket_io.h"
#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"
#include "webproxy/tests/proxy_program_fixture.h"

namespace mv::webproxy {
namespace {

using testing::Between;
using testing::HasJapanese;
using testing::Response;
using testing::TestHttpServer;
using TranslatedPagesProgramTest = testing::ProxyProgramTest;
using HeadersAndAnchorsProgramTest = testing::ProxyProgramTest;

// Written as UTF-8 byte escapes so that the source file's own encoding cannot change it. The same
// bytes go into the page and are looked for in Chromium's output.
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8";

// Two charsets times two displays give four rounds. In each, the page is requested three times
// through the proxy: once over a plain socket, where the response headers can be seen, then by
// Chromium for the DOM and again for the screenshot.
TEST_F(TranslatedPagesProgramTest, ChromiumShowsBothDisplaysInUTF8AndShiftJISPages) {
    // A machine without an executable Chromium at this path skips the test rather than failing it.
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    const std::string page = "<HTML><HEAD><TITLE>Good morning</TITLE></HEAD><BODY><H1>Welcome</H1>"
                             "<P>I see the new books.</P><P id=jp>" + kJapanese + "</P><P>The house is big.</P>"
                             "</BODY></HTML>";
    // Declared outside the loops so that it outlives every Chromium run. Each round takes its own
    // subfolder, so no cache or cookie carries over from one to the next.
    mv::testing::TempDir profile;
    const char* build = std::getenv("MV_BINARY_DIR");
    // The environment variable wins over the compiled-in path. The two share a name, but the macro
    // is not expanded inside the quotes of getenv.
    const std::filesystem::path shots = std::filesystem::path(build ? build : MV_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    // `iconv` decides the bytes that are served and `header` what the server says about them. The
    // two must agree within a row, or the page's Japanese would be misread.
    struct Charset {
        const char* name;
        const char* iconv;
        const char* header;
    } charsets[] = {{"utf8", "UTF-8", "text/html; charset=utf-8"}, {"sjis", "SHIFT_JIS", "text/html; charset=Shift_JIS"}};
    struct Display {
        const char* name;
        const char* command;
    } displays[] = {{"translated", "TranslatePage|"}, {"interlinear", "TranslatePageInterlinear|"}};
    for (const Charset& charset : charsets) {
        // The page is composed in UTF-8 and converted for each charset. The assertion has to come
        // before the server starts, since the handler dereferences the result.
        const std::optional<std::string> encoded = mv::testing::Iconv(page, charset.iconv, "UTF-8");
        ASSERT_TRUE(encoded.has_value()) << charset.name;
        // The handler holds `encoded` and `charset` by reference; both are declared before the
        // server and so outlive it. The spaces around the path match it as a whole word of the
        // request line, and a request for another path gets no bytes from the handler.
        TestHttpServer server([&](const std::string& request, int socket) {
            if (request.find(" /d/page.html ") != std::string::npos) {
                net::SendAll(socket, Response(charset.header, *encoded));
            }
        });
        for (const Display& display : displays) {
            // For example "translated_utf8"; it labels failures and names both the profile folder
            // and the screenshot.
            const std::string name = std::string(display.name) + "_" + charset.name;
            // Sent as it is made: no length, the charset of the output.
            const std::string answer = testing::Exchange(port_, RequestFor(server.Port(), display.command));
            // The two extra characters keep the last header's line end, so a search for
            // "\r\n...\r\n" also finds a header in last place. Without a blank line in the answer,
            // npos + 2 wraps round to 1, `head` is at most one character and the status check
            // fails.
            const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
            EXPECT_EQ(0u, head.find("HTTP/1.0 200 OK\r\n")) << name << ": " << head;
            // The output is UTF-8 even when the page came in as Shift_JIS.
            EXPECT_NE(std::string::npos, head.find("\r\nContent-Type: text/html;charset=UTF-8\r\n")) << name << ": " << head;
            // The length is not known when the headers go out, so under HTTP/1.0 the closing of
            // the connection marks the end of the page.
            EXPECT_EQ(std::string::npos, head.find("Content-Length")) << name << ": " << head;
            const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/English_toJapanese|" +
                                    display.command + "127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html";
            const std::string chromium = "timeout 90 chromium --headless=new --no-sandbox --disable-gpu --no-first-run "
                                         "--user-data-dir=" + (profile.path() / name).string() +
                                         " --proxy-server=http://127.0.0.1:" + std::to_string(port_) +
                                         " '--proxy-bypass-list=<-loopback>' ";
            // The dump is the parsed DOM written out again, so tags are in lower case however the
            // page wrote them, and the checks look for "<h1>" where the page has "<H1>". The URL
            // is quoted because its "|" would otherwise start a shell pipe.
            const std::string dom =
                testing::Shell(chromium + "--virtual-time-budget=10000 --dump-dom '" + url + "' 2>/dev/null");
            // The page's own Japanese comes through whole in both displays.
            EXPECT_NE(std::string::npos, dom.find(kJapanese)) << name << ": " << dom;
            // Made into a std::string so that the text is compared and not the pointers.
            if (std::string(display.name) == "interlinear") {
                // The interlinear display puts each translation in this font element, after the
                // original sentence and a line break.
                const std::string font = "<font color=\"#803030\">";
                EXPECT_TRUE(HasJapanese(Between(dom, "I see the new books.<br>" + font, "</font>"))) << name << ": " << dom;
                EXPECT_TRUE(HasJapanese(Between(dom, "The house is big.<br>" + font, "</font>"))) << name << ": " << dom;
                // A title can hold no markup, so its translation follows the English as plain
                // text.
                EXPECT_TRUE(HasJapanese(Between(dom, "<title>Good morning", "</title>"))) << name << ": " << dom;
            } else {
                // Here the translation replaces the English, so the original sentence must be
                // gone.
                EXPECT_EQ(std::string::npos, dom.find("I see the new books.")) << name << ": " << dom;
                EXPECT_TRUE(HasJapanese(Between(dom, "<h1>", "</h1>"))) << name << ": " << dom;
                EXPECT_TRUE(HasJapanese(Between(dom, "<title>", "</title>"))) << name << ": " << dom;
            }
            const std::filesystem::path shot = shots / ("webproxy_" + name + ".png");
            // Any picture from an earlier run goes first, so that finding the file afterwards
            // proves this run wrote it.
            std::filesystem::remove(shot);
            testing::Shell(chromium + "--window-size=800,600 --screenshot=" + shot.string() + " '" + url +
                           "' 2>/dev/null");
            EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
        }
    }
}

TEST_F(HeadersAndAnchorsProgramTest, ChromiumShowsTheTranslationsInPlace) {
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    // A 1x1 GIF, fetched relative to the page through the BASE.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                          "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                          43);
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8";
    // The rows differ in where the charset is declared: in the header for the first two, in a META
    // for "eucjp", and nowhere for "jis", where only the bytes themselves can tell.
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
        // The load event waits for the image, so the script then writes "image 1" for a picture
        // one pixel wide and "image 0" for one that failed. If the script never runs, "waiting"
        // stays.
        const std::string page =
            std::string("<HTML><HEAD>") + c.meta + "<TITLE>Good morning</TITLE></HEAD><BODY><H1>Welcome</H1><P>" +
            japanese + "</P><IMG SRC=\"pic.gif\"><P id=r>waiting</P><H2>Read <A HREF=\"more.html\">the new books</A></H2>"
            "<SCRIPT>window.onload=function(){document.getElementById('r').textContent='image '+"
            "document.images[0].naturalWidth;};</SCRIPT></BODY></HTML>";
        const std::optional<std::string> encoded = mv::testing::Iconv(page, c.charset, "UTF-8");
        ASSERT_TRUE(encoded.has_value()) << c.name;
        // The picture is served only under /d/, beside the page, so a relative address resolved
        // against another folder gets no image.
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
        // Ordinary paragraphs are not translated in this display, so this one must come back with
        // nothing added inside it.
        EXPECT_NE(std::string::npos, dom.find("<p>" + japanese + "</p>")) << c.name << ": " << dom;
        // The English heading stays and its translation follows inside the same element.
        EXPECT_TRUE(HasJapanese(Between(dom, "<h1>Welcome<font color=\"#803030\"> ", "</font></h1>")))
            << c.name << ": " << dom;
        // The translation stands after the closed link, not within it, so the link's own text is
        // unchanged.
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

// A manual as such pages are written, sent in chunks with two cookies: in
// both translating displays Chromium follows its same-page links, keeps its
// code byte for byte, applies its inline style, sets both cookies and shows
// no chunk sizes. The page's own script checks and writes what it found.
TEST_F(TranslatedPagesProgramTest, ChromiumTakesAManualWholeThroughTheProxy) {
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    // The script sets `window.stayed` before clicking: a click that loaded a new document would
    // lose it. Code is compared after entities are decoded, so "&lt;" must read back as "<". Prose
    // may be rewrapped by translation and needs only two lines. The style check expects #803030 as
    // rgb(128, 48, 48), since 0x80 is 128 and 0x30 is 48. The search for chunk sizes leaves out
    // SCRIPT nodes, whose source holds "7f" itself, and also looks for the full-width form.
    const std::string page =
        "<HTML><HEAD><TITLE>The manual</TITLE>\n<STYLE type=\"text/css\">\np.note { color: #803030; }\n</STYLE>\n"
        "</HEAD><BODY><H1>The manual</H1>\n<P class=\"note\">See <A id=\"l1\" HREF=\"#B1\">the first answer</A> and "
        "<A HREF=\"#B2\">the second answer</A>.</P>\n"
        "<PRE class=\"c\">int ret;\nif (a &lt; b &amp;&amp; c &gt; d) {\n    ret = fflush(fp);\n}\n</PRE>\n"
        "<PRE class=\"p\">The house is big and the garden is small.\nI see the new books on the table.</PRE>\n"
        "<H2><A NAME=\"B1\">The house is big.</A></H2><P>I see the new books.</P>\n"
        "<H2><A NAME=\"B2\">She reads a long letter.</A></H2><P id=\"r\">waiting</P>\n"
        "<SCRIPT>\nwindow.onload = function () {\n"
        "  var found = [];\n  window.stayed = 1;\n  document.getElementById('l1').click();\n"
        "  setTimeout(function () {\n"
        "    if (window.stayed === 1 && location.hash === '#B1') found.push('links ok');\n"
        "    var code = 'int ret;\\nif (a < b && c > d) {\\n    ret = fflush(fp);\\n}\\n';\n"
        "    if (document.querySelector('pre.c').textContent === code) found.push('code ok');\n"
        "    var lines = document.querySelector('pre.p').textContent.split('\\n').length;\n"
        "    if (lines >= 2) found.push('prose lines ok');\n"
        "    if (getComputedStyle(document.querySelector('p.note')).color === 'rgb(128, 48, 48)') found.push('style ok');\n"
        "    found.push('cookies ' + document.cookie);\n"
        "    var text = Array.from(document.body.childNodes).filter(function (n) { return n.nodeName !== 'SCRIPT'; })\n"
        "        .map(function (n) { return n.textContent; }).join('');\n"
        "    if (text.indexOf('7f') < 0 && text.indexOf('\\uff17\\uff46') < 0) found.push('sizes ok');\n"
        "    document.getElementById('r').textContent = found.join(', ');\n"
        "  }, 100);\n};\n</SCRIPT></BODY></HTML>";
    // Chunks of 127 bytes: a size line would show as "7f".
    const std::string chunked =
        testing::Chunked("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nSet-Cookie: a=1; Path=/\r\n"
                         "Transfer-Encoding: chunked\r\nSet-Cookie: b=2; Path=/\r\n\r\n",
                         page, 127);
    // One Set-Cookie line stands before Transfer-Encoding and one after it, so both must survive
    // whatever is done to the header between them.
    TestHttpServer server([&](const std::string& request, int socket) {
        if (request.find(" /d/manual.html ") != std::string::npos) net::SendAll(socket, chunked);
    });
    mv::testing::TempDir profile;
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/English_toJapanese|" + command +
                                "127.0.0.1:" + std::to_string(server.Port()) + "/d/manual.html";
        // The command's last character, its "|", is cut from the folder name, where the unquoted
        // shell argument would turn it into a pipe. A profile for each display also means the
        // cookies found were set in that round.
        const std::string chromium = "timeout 90 chromium --headless=new --no-sandbox --disable-gpu --no-first-run "
                                     "--user-data-dir=" + (profile.path() / std::string(command, std::strlen(command) - 1)).string() +
                                     " --proxy-server=http://127.0.0.1:" + std::to_string(port_) +
                                     " '--proxy-bypass-list=<-loopback>' ";
        // The virtual time allowed, 10000 ms, leaves ample room for the script's 100 ms timer to
        // fire before the dump.
        const std::string dom =
            testing::Shell(chromium + "--virtual-time-budget=10000 --dump-dom '" + url + "' 2>/dev/null");
        // Shows that the page really was translated; the script's checks alone would also pass on
        // an untouched page.
        EXPECT_TRUE(HasJapanese(Between(dom, "<h1>", "</h1>"))) << command << dom;
        // Each check adds its words only when it passes, in a fixed order, so a failed one shows
        // as a gap in this list.
        EXPECT_EQ("links ok, code ok, prose lines ok, style ok, cookies a=1; b=2, sizes ok",
                  Between(dom, "<p id=\"r\">", "</p>"))
            << command << dom;
    }
}

}  // namespace
}  // namespace mv::webproxy
