// What the origin server sends, as the PiloWebProxy program in its own
// process passes it on: each way of failing has its own error page, and
// chunked bodies reach the page without their chunk-size lines.

#include <gtest/gtest.h>

#include <string>

#include "webproxy/tests/proxy_program_fixture.h"

namespace mv::webproxy {
namespace {

using testing::HasJapanese;
using testing::TestHttpServer;
using OriginAnswersProgramTest = testing::ProxyProgramTest;

// Sends what the responder wrote, ignoring a proxy that hung up early.
TestHttpServer::Responder Sending(std::string bytes) {
    // The lambda keeps its own copy of the bytes, because it is called after this function has
    // returned.
    return [bytes](const std::string&, int socket) {
        try {
            net::SendAll(socket, bytes);
        } catch (const net::SocketError&) {
        }
    };
}

TEST_F(OriginAnswersProgramTest, EachFailureHasItsOwnPage) {
    std::string manyHeaders = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n";
    // A filler line is at most 57 bytes long, so no single line is too much, but the 8000 together
    // come to about 455,000 bytes.
    for (int i = 0; i < 8000; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'f') + "\r\n";
    manyHeaders += "\r\n<P>The house is big.</P>";
    // The opposite case: few headers, one of them with a value of 4 MiB (4 << 20 bytes).
    const std::string hugeHeader =
        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-Huge: " + std::string(4 << 20, 'h') + "\r\n\r\n<P>x</P>";
    std::uint16_t closedPort = 0;
    {
        // Starting a server and letting it go out of scope leaves the number of a port on which
        // nothing listens any more, so a connection to it is refused.
        TestHttpServer gone(Sending(""), 10);
        closedPort = gone.Port();
    }
    struct Case {
        const char* name;
        std::string answer;  // empty: nothing listens
        const char* title;
    } cases[] = {
        {"refused", "", "<title>Connection Refused</title>"},
        {"not HTTP", "SSH-2.0-Other_1.0\r\nProtocol mismatch.\r\n", "<title>Invalid Response</title>"},
        {"head of many lines", manyHeaders, "<title>Invalid Response</title>"},
        {"one huge header", hugeHeader, "<title>Invalid Response</title>"},
        {"head cut short", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-Cut: ", "<title>Invalid Response</title>"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TestHttpServer> server;
        // The server is kept for the whole round, as both requests below go to it. An empty answer
        // starts none and aims at the closed port.
        if (!c.answer.empty()) server = std::make_unique<TestHttpServer>(Sending(c.answer), 20);
        const std::uint16_t origin = server ? server->Port() : closedPort;
        const std::string passThrough = "GET http://127.0.0.1:" + std::to_string(origin) + "/d/page.html HTTP/1.0\r\n\r\n";
        // A plain fetch and a translating command must end in the same page. The 502 has to be the
        // first thing in the answer, so the origin's head must be judged before any of it is
        // passed on.
        for (const std::string& request : {passThrough, RequestFor(origin, "TranslatePage|")}) {
            const std::string answer = testing::Exchange(port_, request);
            EXPECT_EQ(0u, answer.find("HTTP/1.0 502 Bad Gateway\r\n")) << c.name << " " << request << answer.substr(0, 300);
            EXPECT_NE(std::string::npos, answer.find(c.title)) << c.name << " " << request << answer.substr(0, 600);
            // The heading shows that the page is the proxy's own and not something the origin
            // sent.
            EXPECT_NE(std::string::npos, answer.find("Merovance Dod Ozuzidevov Error:")) << c.name;
        }
    }
}

TEST_F(OriginAnswersProgramTest, AnOversizedRequestHeadIsAnsweredNotDropped) {
    TestHttpServer server(Sending(testing::Response("text/html", "<P>The house is big.</P>")), 20);
    const std::string start = "GET http://127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html HTTP/1.0\r\n";
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"one huge header", start + "X-Huge: " + std::string(8 << 20, 'h') + "\r\n\r\n",
         "HTTP/1.0 431 Request Header Fields Too Large\r\n"},
        {"huge request line", "GET http://127.0.0.1/" + std::string(4 << 20, 'p') + " HTTP/1.0\r\n\r\n",
         "HTTP/1.0 414 Request-URI Too Long\r\n"},
    };
    // Closing a socket while unread bytes are waiting can make TCP reset the connection and lose
    // an answer already sent. The status line has to reach the client even though it has megabytes
    // to deliver.
    for (const Case& c : cases) {
        const std::string answer = testing::Exchange(port_, c.request);
        EXPECT_EQ(0u, answer.find(c.status)) << c.name << ": " << answer.substr(0, 200);
    }
    // The request with the huge header names this server, so a count of 0 shows it was refused
    // before the proxy passed it on. The other one names no port and could not raise the count.
    EXPECT_EQ(0, server.Hits());
}

TEST_F(OriginAnswersProgramTest, ChunkedBodiesArriveWithoutTheirChunkSizes) {
    const std::string page = "<HTML><BODY><H1>The new books</H1><P>The house is big.</P><P>I see the new books.</P>"
                             "<PRE>int ret;\nret = 0;\n</PRE></BODY></HTML>";
    // Chunks of 13 bytes, so that a size line would show as "d".
    const std::string chunked = testing::Chunked("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nSet-Cookie: a=1\r\n"
                                                 "Transfer-Encoding: chunked\r\nSet-Cookie: b=2\r\n\r\n",
                                                 page, 13);
    TestHttpServer server(Sending(chunked), 20);
    const std::string passThrough =
        "GET http://127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html HTTP/1.0\r\n\r\n";
    for (const std::string& request : {passThrough, RequestFor(server.Port(), "TranslatePage|"),
                                       RequestFor(server.Port(), "TranslatePageInterlinear|"),
                                       RequestFor(server.Port(), "TranslatePageHAndA|")}) {
        const std::string answer = testing::Exchange(port_, request);
        // Adding 2 keeps the line end of the last header, so a search for a line with its line end
        // also matches when that line comes last.
        const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
        const std::string body = testing::Body(answer);
        // The body has lost its chunk sizes, so the header that announces them must go too, or the
        // client would look for sizes that are not there.
        EXPECT_EQ(std::string::npos, LowerAscii(head).find("transfer-encoding")) << request << head;
        // This cookie follows the removed header and repeats an earlier name; it has to survive
        // both.
        EXPECT_NE(std::string::npos, head.find("\r\nSet-Cookie: b=2\r\n")) << request << head;
        EXPECT_EQ(std::string::npos, body.find("\r\nd\r\n")) << request << body;
        // A size line taken into translated text could come out as the full-width letter, so that
        // form is looked for as well.
        EXPECT_EQ(std::string::npos, body.find("ｄ")) << request << body;
        // Preformatted lines must keep their text and line breaks in the translated displays too.
        EXPECT_NE(std::string::npos, body.find("<PRE>int ret;\nret = 0;\n")) << request << body;
        if (request == passThrough) {
            EXPECT_EQ(page, body);
        } else {
            EXPECT_TRUE(HasJapanese(body)) << request << body;
        }
    }
}

}  // namespace
}  // namespace mv::webproxy
