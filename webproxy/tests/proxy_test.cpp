// The proxy through its listener: a raw browser on one side, a small
// upstream server (or outer proxy) on the other.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/net/socket_io.h"
#include "webproxy/fetch/recent_pages.h"
#include "webproxy/http/error_pages.h"
#include "webproxy/prefs/proxy_pref_files.h"
#include "webproxy/proxy/proxy_listener.h"
#include "webproxy/tests/test_http_server.h"
#include "webproxy/tests/tinyproxy.h"

namespace mv::webproxy {
namespace {

using namespace std::chrono_literals;
using testing::Body;
using testing::Exchange;
using testing::TestHttpServer;

// Sends raw HTTP requests to a ProxyListener running inside the test process and compares the text
// that comes back, with small in-process servers standing upstream. ProxyTest gives each test a
// new listener and an emptied table of recent pages, so hit counts start from a known state. Tests
// write settings to the preference files while the listener is already running, and the next
// request is expected to follow them. The same helper builds the response a server sends and the
// response a test expects, so a comparison covers status line, headers and body at once.
std::string Page(const std::string& contentType, const std::string& body, const std::string& status = "200 OK") {
    // Headers in the order the proxy writes them (by name).
    return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: " + contentType + "\r\nX-Test: yes\r\n\r\n" + body;
}

// The URL goes in unchanged, so callers can pass an absolute URL or a bare path. Each line in
// `extra` must bring its own CRLF, because the blank line that ends the head follows it directly.
// No Host header is sent unless `extra` holds one.
std::string Get(const std::string& url, const std::string& extra = "") {
    return "GET " + url + " HTTP/1.1\r\nUser-Agent: test\r\n" + extra + "\r\n";
}

// Reads the resident size of the whole test process, which includes the upstream test servers as
// well as the proxy.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The six characters of "VmRSS:" are skipped; stol then passes over the blanks and stops
        // before the unit.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    // Reached only when the status file has no such line or cannot be read.
    return 0;
}

// The listener lives in the test process, so tests can stop it directly, clear the page table and
// measure memory, which they could not do with a separate program.
class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the listener is made, since the listener takes its port from this range
        // when it is constructed.
        testing::UseOwnPortRange();
        // The table is one instance for the process. A page kept by an earlier test could
        // otherwise answer a request here and spoil the hit counts.
        RecentPageTable::Instance().Clear();
        listener_ = std::make_unique<ProxyListener>();
        ASSERT_TRUE(listener_->IsListening());
        port_ = static_cast<std::uint16_t>(listener_->Port());
    }
    // Destroying the listener also takes back the published port, which ProxyListenerTest expects
    // to find at -1.
    void TearDown() override { listener_.reset(); }

    // Gives the absolute URL a browser sends to a proxy. `path` must start with a slash, as it
    // follows the port directly.
    std::string Upstream(const TestHttpServer& server, const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
    }

    std::unique_ptr<ProxyListener> listener_;
    // Kept apart from the listener so that a test can still try the port after Stop.
    std::uint16_t port_ = 0;
};

// The expected text is the very response the server sent, so a changed, dropped or added byte
// anywhere in it fails the test.
TEST_F(ProxyTest, PagesImagesAndLargeFilesPassThroughByteForByte) {
    std::string image;
    // 7 and 256 share no factor, so the low byte runs through all 256 values, zero, CR and LF
    // among them. Code that treated the body as text or as a C string would show up.
    for (int i = 0; i < 3000; ++i) image += static_cast<char>(i * 7);
    std::string large;
    // The shifted part changes the pattern every 256 bytes and the whole repeats only after 65536,
    // so a lost or swapped block inside the megabyte is likely to be seen.
    for (int i = 0; i < 1024 * 1024; ++i) large += static_cast<char>((i * 31) ^ (i >> 8));
    TestHttpServer server([&](const std::string& request, int socket) {
        // The blanks around the path match only a request line such as "GET /page HTTP/1.0". If
        // the proxy passed on the absolute URL, no branch would answer.
        if (request.find(" /page ") != std::string::npos) net::SendAll(socket, Page("text/html", "<p>hello</p>"));
        if (request.find(" /image ") != std::string::npos) net::SendAll(socket, Page("image/gif", image));
        if (request.find(" /large ") != std::string::npos) net::SendAll(socket, Page("application/zip", large));
        if (request.find(" /open ") != std::string::npos) net::SendAll(socket, "HTTP/1.0 200 OK\r\n\r\n" + large);
    });
    EXPECT_EQ(Page("text/html", "<p>hello</p>"), Exchange(port_, Get(Upstream(server, "/page"))));
    EXPECT_EQ(Page("image/gif", image), Exchange(port_, Get(Upstream(server, "/image"))));
    EXPECT_EQ(Page("application/zip", large), Exchange(port_, Get(Upstream(server, "/large"))));
    // Without a length the body runs until the server closes.
    EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\n" + large, Exchange(port_, Get(Upstream(server, "/open"))));
    // The untranslated command goes the same way.
    EXPECT_EQ(Page("image/gif", image),
              Exchange(port_, Get("http://UnTranslated|127.0.0.1:" + std::to_string(server.Port()) + "/image")));
}

// The command prefix stands in both the URL and the Host header of the request, and neither may
// reach the server.
TEST_F(ProxyTest, UpstreamSeesTheProxysWire) {
    TestHttpServer server(TestHttpServer::Fixed(Page("text/plain", "ok")));
    const std::string target = "127.0.0.1:" + std::to_string(server.Port());
    const std::string request = "POST http://English_toJapanese|UnTranslated|" + target +
                                "/form?a=1 HTTP/1.1\r\nHost: English_toJapanese|UnTranslated|" + target +
                                "\r\nConnection: keep-alive\r\nProxy-Connection: keep-alive\r\nKeep-Alive: 300\r\n"
                                "Accept-Encoding: gzip, deflate\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 9\r\nX-Custom: v\r\n\r\nname=ab&c";
    EXPECT_EQ(Page("text/plain", "ok"), Exchange(port_, request));
    const std::string seen = server.LastRequest();
    EXPECT_EQ(0u, seen.find("POST /form?a=1 HTTP/1.0\r\n")) << seen;
    EXPECT_NE(std::string::npos, seen.find("\r\nHost: " + target + "\r\n")) << seen;
    EXPECT_NE(std::string::npos, seen.find("\r\nX-Custom: v\r\n")) << seen;
    EXPECT_NE(std::string::npos, seen.find("\r\nContent-Length: 9\r\n")) << seen;
    // The search is case-sensitive: "Keep-Alive" finds the header name and "keep-alive" the value
    // of either connection header. "Accept:" was not sent by the browser, so finding it would mean
    // the proxy had added it.
    for (const char* hop : {"Keep-Alive", "Proxy-Connection", "Accept-Encoding", "keep-alive", "Accept:"}) {
        EXPECT_EQ(std::string::npos, seen.find(hop)) << hop << "\n" << seen;
    }
    const std::size_t headEnd = seen.find("\r\n\r\n");
    // The last header line ends at headEnd + 2, and "Connection: close" with its CRLF is 19
    // characters, so it must start at headEnd - 17. As find returns the first match, this also
    // proves that the line comes once and last.
    EXPECT_EQ(headEnd + 2 - std::string("Connection: close\r\n").size(), seen.find("Connection: close\r\n")) << seen;
    EXPECT_EQ("name=ab&c", seen.substr(headEnd + 4));
}

TEST_F(ProxyTest, UnreachableServersAndTheProxyItselfGiveTheConnectionPage) {
    std::uint16_t closedPort;
    {
        // A server is started only to learn a port number; it is gone at the end of the block, so
        // connecting to that port is refused.
        TestHttpServer gone(TestHttpServer::Fixed(""));
        closedPort = gone.Port();
    }
    // Each failure has its own page; the proxy asked for itself answers with
    // the connection page.
    const std::pair<std::string, const char*> cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", "Connection Refused"},
        {"http://no-such-host.invalid/", "Unknown Host"},
        {"http://127.0.0.1:" + std::to_string(port_) + "/", "Connection Timed Out"},
        {"http://localhost:" + std::to_string(port_) + "/page", "Connection Timed Out"},
    };
    for (const auto& [url, title] : cases) {
        const auto start = std::chrono::steady_clock::now();
        const std::string response = Exchange(port_, Get(url));
        EXPECT_EQ(0u, response.find("HTTP/1.0 502 Bad Gateway\r\nContent-Type: text/html; charset=utf-8\r\n")) << url;
        EXPECT_NE(std::string::npos, response.find("<title>" + std::string(title) + "</title>")) << url << response.substr(0, 400);
        // The limit matters most for the proxy's own addresses: their page says "Timed Out", yet
        // it has to come without waiting for a timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
    SetErrorPageLanguage(2);
    EXPECT_NE(std::string::npos, Exchange(port_, Get(cases[0].first)).find("Conexión rechazada"));
    // The language is not part of the listener, so it is set back for the tests that look for
    // English text.
    SetErrorPageLanguage(0);
}

TEST_F(ProxyTest, OuterProxyGetsAbsoluteURLsExceptForExcludedHosts) {
    TestHttpServer outer(TestHttpServer::Fixed(Page("text/plain", "via outer")));
    TestHttpServer direct(TestHttpServer::Fixed(Page("text/plain", "direct")), 10);
    ServerPrefFile prefs;
    prefs.WriteInt("GoThroughOuterProxy", 1);
    prefs.WriteString("OuterProxyName", "127.0.0.1");
    prefs.WriteInt("OuterProxyPort", outer.Port());
    prefs.WriteString("OuterProxyExclude", "localhost;  *.example.test,other");

    // The port and query of the URL must reach the outer proxy unchanged; the second request shows
    // that the command prefix is taken off first.
    EXPECT_EQ("via outer", Body(Exchange(port_, Get("http://www.far.test:8081/a/b?c=1"))));
    EXPECT_EQ(0u, outer.LastRequest().find("GET http://www.far.test:8081/a/b?c=1 HTTP/1.0\r\n")) << outer.LastRequest();
    EXPECT_EQ("via outer", Body(Exchange(port_, Get("http://UnTranslated|www.far.test/"))));
    EXPECT_EQ(0u, outer.LastRequest().find("GET http://www.far.test/ HTTP/1.0\r\n")) << outer.LastRequest();
    // This count is the baseline: it must still be 2 after the excluded host and after each
    // refused setup below.
    EXPECT_EQ(2, outer.Hits());

    // Excluded: a plain name and a pattern go direct.
    EXPECT_EQ("direct", Body(Exchange(port_, Get("http://localhost:" + std::to_string(direct.Port()) + "/x"))));
    EXPECT_EQ(0u, direct.LastRequest().find("GET /x HTTP/1.0\r\n"));
    EXPECT_EQ("(no connection)", Exchange(0, ""));  // sanity of the helper
    EXPECT_EQ(2, outer.Hits());

    // The outer proxy being this proxy is refused without connecting.
    prefs.WriteInt("OuterProxyPort", 8080);
    prefs.WriteInt("ProxyBasedTranslationPort", 8080);
    EXPECT_EQ(0u, Exchange(port_, Get("http://www.far.test/")).find("HTTP/1.0 502 "));
    // Moves the configured port away, so that the next refusal can come only from the port the
    // listener really holds.
    prefs.WriteInt("ProxyBasedTranslationPort", 9999);
    prefs.WriteInt("OuterProxyPort", port_);
    EXPECT_EQ(0u, Exchange(port_, Get("http://www.far.test/")).find("HTTP/1.0 502 "));
    // An outer proxy whose name does not resolve gives an error page too; the request does not
    // fall back to a direct connection.
    prefs.WriteString("OuterProxyName", "no-such-proxy.invalid");
    EXPECT_EQ(0u, Exchange(port_, Get("http://www.far.test/")).find("HTTP/1.0 502 "));
    EXPECT_EQ(2, outer.Hits());
}

TEST_F(ProxyTest, InitialJapaneseDisplayRedirectsHTMLIntoThePathFormAndKeepsThePage) {
    TestHttpServer server([](const std::string& request, int socket) {
        if (request.find(" /page ") != std::string::npos) net::SendAll(socket, Page("text/html", "<p>one</p>"));
        if (request.find(" /missing ") != std::string::npos)
            net::SendAll(socket, Page("text/html", "gone", "404 Not Found"));
        if (request.find(" /charset ") != std::string::npos)
            net::SendAll(socket, Page("text/html; charset=utf-8", "<p>cs</p>"));
    });
    // The setting is stored as the character's code, 74 for 'J' and 72 for 'H' further down.
    ServerPrefFile().WriteInt("InitialPageTranslation", 'J');
    BrowserPrefFile().WriteString("ProxyExcludeDomains", "other.test 127.0.0.*");
    const std::string target = "127.0.0.1:" + std::to_string(server.Port());

    const std::string redirect = Exchange(port_, Get("http://" + target + "/page"));
    // The redirect leads to the proxy's own address; language pair, command and target follow as
    // one path.
    const std::string location = "http://127.0.0.1:" + std::to_string(port_) +
                                 "/English_toJapanese|TranslatePage|" + target + "/page";
    // After the blank line that ends the head comes one more CRLF, which is the whole body.
    EXPECT_EQ("HTTP/1.0 302 Moved Temporarily\r\nLocation: " + location + "\r\n\r\n\r\n", redirect);
    // The follow-up, as a browser sends it: the kept page, not a second download.
    std::string followUp = location;
    // Each call replaces the first bar still left, and "%7C" contains none, so two calls escape
    // both.
    followUp.replace(followUp.find('|'), 1, "%7C");
    followUp.replace(followUp.find('|'), 1, "%7C");
    EXPECT_EQ(Page("text/html", "<p>one</p>"), Exchange(port_, Get(followUp, "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n")));
    EXPECT_EQ(1, server.Hits());
    // Direct to the proxy (a browser that bypasses it for loopback).
    EXPECT_EQ(Page("text/html", "<p>one</p>"),
              Exchange(port_, Get("/English_toJapanese%7CTranslatePage%7C" + target + "/page")));
    // Still one hit: the kept page has now answered two requests and was not used up by the first.
    EXPECT_EQ(1, server.Hits());

    // A 404 is redirected but not kept.
    const std::string missing = Exchange(port_, Get("http://" + target + "/missing"));
    EXPECT_EQ(0u, missing.find("HTTP/1.0 302 Moved Temporarily\r\n"));
    // Only the hit count is of interest: 1 for the page, 2 for the redirected 404, and 3 because
    // this request has to fetch it again.
    Exchange(port_, Get("http://English_toJapanese|TranslatePage|" + target + "/missing"));
    EXPECT_EQ(3, server.Hits());

    // A type with parameters is not redirected; 'H' redirects nothing.
    EXPECT_EQ(Page("text/html; charset=utf-8", "<p>cs</p>"), Exchange(port_, Get("http://" + target + "/charset")));
    ServerPrefFile().WriteInt("InitialPageTranslation", 'H');
    EXPECT_EQ(Page("text/html", "<p>one</p>"), Exchange(port_, Get("http://" + target + "/page")));
}

TEST_F(ProxyTest, TranslatablePagesWithoutAnEngineAnswerTheEngineStartPage) {
    TestHttpServer server(TestHttpServer::Fixed(Page("text/html", "<p>x</p>")));
    const std::string target = "127.0.0.1:" + std::to_string(server.Port());
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|", "TranslatePageHAndA|"}) {
        const std::string response = Exchange(port_, Get("http://" + std::string(command) + target + "/"));
        // Nothing of the page went before it.
        EXPECT_EQ(0u, response.find("HTTP/1.0 500 Internal Server Error\r\n")) << command;
        EXPECT_NE(std::string::npos, response.find("Failed to start the Translation Engine")) << command;
        EXPECT_EQ(std::string::npos, response.find("<p>x</p>")) << command;
    }
    // Not translatable (an image): passed through.
    TestHttpServer images(TestHttpServer::Fixed(Page("image/gif", "GIF89a")), 10);
    // A translating command alone does not bring the engine in; the content type decides as well.
    EXPECT_EQ(Page("image/gif", "GIF89a"),
              Exchange(port_, Get("http://English_toJapanese-2|TranslatePageInterlinear|127.0.0.1:" +
                                  std::to_string(images.Port()) + "/")));
}

// Takes URL, headers and body past their limits one at a time, each with its own status, then
// shows that a small body without a length still passes.
TEST_F(ProxyTest, LimitsRefuseOversizedRequests) {
    TestHttpServer server(TestHttpServer::Fixed(Page("text/plain", "ok")));
    const std::string url = Upstream(server, "/");
    EXPECT_EQ(0u, Exchange(port_, Get(url + std::string(20 * 1024, 'a'))).find("HTTP/1.0 414 "));
    std::string headers;
    // The lines add up to 10890 bytes, about half the length of the URL refused above, so the load
    // is in their number rather than in the size of one.
    for (int i = 0; i < 1000; ++i) headers += "X-H" + std::to_string(i) + ": v\r\n";
    EXPECT_EQ(0u, Exchange(port_, Get(url, headers)).find("HTTP/1.0 431 "));
    const std::string big(2 * 1024 * 1024, 'p');
    EXPECT_EQ(0u, Exchange(port_, "POST " + url + " HTTP/1.1\r\nContent-Length: " + std::to_string(big.size()) +
                                      "\r\n\r\n" + big)
                      .find("HTTP/1.0 413 "));
    // No Content-Length announces the size here, so the proxy has to count the body as it arrives.
    EXPECT_EQ(0u, Exchange(port_, "POST " + url + " HTTP/1.0\r\n\r\n" + big, true).find("HTTP/1.0 413 "));
    // All four refusals came before anything was sent upstream.
    EXPECT_EQ(0, server.Hits());
    // Within the limits it goes through.
    EXPECT_EQ("ok", Body(Exchange(port_, "POST " + url + " HTTP/1.0\r\n\r\nsmall body", true)));
    EXPECT_EQ("small body", Body(server.LastRequest()));
}

// Proxy, server and browser share one process, so its resident size would grow by about 200 MB if
// the proxy collected the body before sending it on.
TEST_F(ProxyTest, ALargeDownloadStreamsWithoutBeingHeld) {
    constexpr std::size_t kTotal = 200u * 1024 * 1024;
    TestHttpServer server([](const std::string&, int socket) {
        net::SendAll(socket, "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(kTotal) + "\r\n\r\n");
        const std::string block(1 << 20, 'd');
        for (std::size_t sent = 0; sent < kTotal; sent += block.size()) net::SendAll(socket, block);
    });
    const long before = ResidentKilobytes();
    const int socket = testing::ConnectTo(port_);
    net::SendAll(socket, Get(Upstream(server, "/big")));
    std::size_t received = 0;
    long peak = 0;
    std::string buffer(1 << 16, '\0');
    for (;;) {
        const ssize_t n = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        received += static_cast<std::size_t>(n);
        // True when the last read reached or crossed a 1 MiB boundary, so memory is sampled about
        // 200 times and not on every read. Example: a read of 1000 bytes that brings the total to
        // 1049000 leaves a remainder of 424, which is below 1000.
        if ((received & 0xFFFFF) < static_cast<std::size_t>(n)) peak = std::max(peak, ResidentKilobytes());
    }
    ::close(socket);
    // The count includes the response head, so a complete download is larger than kTotal.
    EXPECT_GT(received, kTotal);
    // Both values are in kB, so the limit is 32 MiB, far below the 200 MiB that went through.
    EXPECT_LT(peak - before, 32 * 1024) << "kB grown";
}

TEST_F(ProxyTest, StoppingWithAStalledUpstreamReturnsPromptly) {
    std::atomic<bool> release{false};
    TestHttpServer stalled([&](const std::string&, int) {
        while (!release) std::this_thread::sleep_for(10ms);
    });
    // Runs in its own thread because Exchange blocks until the proxy answers or closes. Waiting
    // for the first hit makes sure that Stop meets a request already in progress upstream.
    std::thread browser([&] { Exchange(port_, Get(Upstream(stalled, "/"))); });
    while (stalled.Hits() == 0) std::this_thread::sleep_for(5ms);
    const auto start = std::chrono::steady_clock::now();
    listener_->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(-1, testing::ConnectTo(port_));
    // Ends the handler's loop, which holds references to local variables of this test.
    release = true;
    // The thread uses locals and port_, so it has to finish before they go.
    browser.join();
}

// Uses no fixture, so no listener exists at the start and the published port must be -1.
TEST(ProxyListenerTest, PublishesItsPortAndBindsPastPortsInUse) {
    EXPECT_EQ(-1, ServerPortSlot().load());
    ::unsetenv("MEROVANCE_WEBPROXY_FIRST_PORT");
    EXPECT_EQ(8080, ProxyFirstPort());
    testing::UseOwnPortRange();
    const int first = ProxyFirstPort();
    net::LoopbackListener held;
    // A range of one port, so this socket takes exactly the first port the proxy would try.
    ASSERT_EQ(first, held.BindAndListen(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first)));
    {
        ProxyListener listener;
        EXPECT_EQ(first + 1, listener.Port());
        EXPECT_EQ(first + 1, ServerPortSlot().load());
        ProxyListener second;
        // Two ports are in use by now, one by the plain socket and one by the other listener, so
        // the search has to go two steps.
        EXPECT_EQ(first + 2, second.Port());
    }
    EXPECT_EQ(-1, ServerPortSlot().load());
}

}  // namespace
}  // namespace mv::webproxy

namespace mv::webproxy {
namespace {

// Repeats the outer proxy case with a real proxy program, which checks that the absolute request
// line is understood outside the project's own test server.
TEST_F(ProxyTest, TinyproxyAsOuterProxyForwardsAbsoluteURLs) {
    if (!testing::Tinyproxy::Installed()) GTEST_SKIP() << "tinyproxy is not installed";
    testing::Tinyproxy tinyproxy(testing::FreePort(0));
    ASSERT_TRUE(tinyproxy.Ready());
    TestHttpServer server(TestHttpServer::Fixed(Page("text/plain", "upstream")));
    ServerPrefFile prefs;
    prefs.WriteInt("GoThroughOuterProxy", 1);
    prefs.WriteString("OuterProxyName", "localhost");
    prefs.WriteInt("OuterProxyPort", tinyproxy.Port());
    prefs.WriteString("OuterProxyExclude", "*.direct.test");

    EXPECT_EQ("upstream", Body(Exchange(port_, Get(Upstream(server, "/via")))));
    const std::string seen = server.LastRequest();
    // tinyproxy writes this request line itself, so the minor version is left open.
    EXPECT_EQ(0u, seen.find("GET /via HTTP/1.")) << seen;
    EXPECT_NE(std::string::npos, seen.find("tinyproxy")) << seen;  // its Via header
    EXPECT_EQ(1, server.Hits());

    // An excluded host is fetched directly (and fails here, without tinyproxy).
    EXPECT_EQ(0u, Exchange(port_, Get("http://www.direct.test/")).find("HTTP/1.0 502 "));
    EXPECT_EQ(1, server.Hits());
}

}  // namespace
}  // namespace mv::webproxy
