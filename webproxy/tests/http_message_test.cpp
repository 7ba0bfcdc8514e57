/*
 * Exercises the parser for HTTP heads, the URL splitter, the byte-string helpers and the buffered
 * socket writer, mostly on strings in memory. ParseHead fills a message from text and returns what
 * follows the head, while ReadFromSocket does so from a descriptor under limits and puts early
 * body bytes in a separate string. The host found by the parser may carry command words closed by
 * bars, which the prefix calls read and peel off. The tables fix the results for malformed input
 * as well as for plain requests.
 */
#include "webproxy/http/http_message.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/net/socket_io.h"
#include "webproxy/http/buffered_write_socket.h"
#include "webproxy/http/narrow_text.h"

namespace mv::webproxy {
namespace {

// An empty string stands for a part the head did not give, while the port falls back to 80.
struct HeadCase {
    const char* bytes;
    const char* method;
    const char* uri;
    const char* version;
    const char* host;
    const char* path;
    int port;
};

TEST(HTTPMessageTest, HeadsParseIntoWordsAndURLParts) {
    // A first word with nothing after it gives no method at all, and a carriage return inside the
    // line is dropped, so the broken GET still reads as GET. A URI that begins with a slash loses
    // it, which leaves index.html as the path and no host. In the last entry %7C becomes a bar in
    // the host but stays encoded in the URI.
    const HeadCase cases[] = {
        {"GET http://srv/ HTTP/1.0\r\nHost: srv\r\n\r\n", "GET", "http://srv/", "HTTP/1.0", "srv", "/", 80},
        {"GET http://srv:8000/x HTTP/1.1\n\n", "GET", "http://srv:8000/x", "HTTP/1.1", "srv", "/x", 8000},
        {"GET /index.html HTTP/1.0\r\n\r\n", "GET", "index.html", "HTTP/1.0", "", "index.html", 80},
        {"GET / HTTP/1.0\r\n\r\n", "GET", "", "HTTP/1.0", "", "", 80},
        {"GET /prxy|x HTTP/1.0\r\n\r\n", "GET", "prxy|x", "HTTP/1.0", "", "prxy|x", 80},
        {"GET\r\n\r\n", "", "", "", "", "", 80},
        {"GET   http://a/b  \r\n\r\n", "GET", "http://a/b", "", "a", "/b", 80},
        {"GET http://a/ HTTP/1.0 extra \r\n\r\n", "GET", "http://a/", "HTTP/1.0 extra ", "a", "/", 80},
        {"GE\rT http://a/ HTTP/1.0\r\n\r\n", "GET", "http://a/", "HTTP/1.0", "a", "/", 80},
        {"HTTP/1.0 404 Not Found\r\n\r\n", "HTTP/1.0", "404", "Not Found", "", "404", 80},
        {"GET /English_toJapanese%7CTranslatePage%7Chost/p HTTP/1.1\r\n\r\n", "GET",
         "English_toJapanese%7CTranslatePage%7Chost/p", "HTTP/1.1", "English_toJapanese|TranslatePage|host", "/p", 80},
    };
    for (const HeadCase& c : cases) {
        HTTPMessage message;
        message.ParseHead(c.bytes);
        EXPECT_EQ(c.method, message.GetMethod()) << c.bytes;
        EXPECT_EQ(c.uri, message.GetRequestURI()) << c.bytes;
        EXPECT_EQ(c.version, message.GetVersion()) << c.bytes;
        EXPECT_EQ(c.host, message.GetHost()) << c.bytes;
        EXPECT_EQ(c.path, message.GetPath()) << c.bytes;
        EXPECT_EQ(c.port, message.GetPort()) << c.bytes;
    }
}

TEST(HTTPMessageTest, HeadersKeepTheirOrderAndRepeatsUnderALowerCaseName) {
    HTTPMessage message;
    // The line without a colon is skipped and does not end the head, since the cookie after it
    // still arrives.
    const std::string rest = message.ParseHead(
        "GET http://srv/ HTTP/1.0\r\nUser-Agent: a\r\nSet-Cookie: s=1\r\nuser-agent: b\r\nHost :  x\r\n"
        "no colon\r\nSet-Cookie: t=2\r\n\r\nBODY");
    // The lookup ignores case and gives the first of the repeats, a, not the later b.
    EXPECT_EQ("a", message.GetHeader("USER-AGENT"));
    // Blanks after the colon are trimmed but the one before it stays part of the name, so a search
    // for the name without it finds nothing.
    EXPECT_EQ("x", message.GetHeader("host "));
    EXPECT_EQ("", message.GetHeader("host"));
    const HTTPMessage::HeaderList all = {
        {"user-agent", "a"}, {"set-cookie", "s=1"}, {"user-agent", "b"}, {"host ", "x"}, {"set-cookie", "t=2"}};
    EXPECT_EQ(all, message.Headers());
    EXPECT_EQ("BODY", rest);
    // Set puts its value in the first one's place; Remove takes them all.
    message.SetHeader("user-agent", "c");
    message.RemoveHeader("set-cookie");
    const HTTPMessage::HeaderList changed = {{"user-agent", "c"}, {"host ", "x"}};
    EXPECT_EQ(changed, message.Headers());
}

TEST(HTTPMessageTest, SplitURLTable) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        const char* path;
        int port;
        bool hasPort;
    } cases[] = {
        {"http://srv/a/b?c=1", "http", "srv", "/a/b?c=1", 80, false},
        {"http://srv:8000/x", "http", "srv", "/x", 8000, true},
        {"http://srv", "http", "srv", "/", 80, false},
        {"http://127.0.0.1:18931", "http", "127.0.0.1", "/", 18931, true},
        {"http://srv:81?q=/x", "http", "srv", "/?q=/x", 81, true},
        {"prxy|cmd", "", "", "prxy|cmd", 80, false},
        {"http://prxy%7Cmode|srv/", "http", "prxy|mode|srv", "/", 80, false},
        {"http://a%7cb/", "http", "a|b", "/", 80, false},
        {"a?x=http://b/c", "", "a?x=http", "//b/c", 80, true},
        {"http://srv:/x", "http", "srv", "/x", 80, true},
        {"http://srv:abc/x", "http", "srv", "/x", 0, true},
        {"", "", "", "", 80, false},
    };
    for (const Case& c : cases) {
        const SplitURLParts parts = SplitURL(c.url);
        EXPECT_EQ(c.scheme, parts.scheme) << c.url;
        EXPECT_EQ(c.host, parts.host) << c.url;
        EXPECT_EQ(c.path, parts.path) << c.url;
        EXPECT_EQ(c.port, parts.port) << c.url;
        EXPECT_EQ(c.hasPort, parts.hasPort) << c.url;
    }
}

TEST(HTTPMessageTest, CommandPrefixAndTargetHost) {
    HTTPMessage message;
    message.ParseHead("GET http://English_toJapanese|TranslatePage|www.x.org:81/p HTTP/1.0\r\n\r\n");
    EXPECT_EQ("www.x.org", message.TargetHost());
    EXPECT_EQ("English_toJapanese|TranslatePage|", message.CommandPrefix());
    EXPECT_EQ("http://English_toJapanese|TranslatePage|www.x.org:81/p", message.FullURL());
    EXPECT_EQ("http://www.x.org:81/p", message.TargetURL());
    // Each call drops the words up to the first bar and keeps host, URI and first line in step.
    // The second call leaves the bare host, and the third finds no bar and changes nothing.
    message.RemoveCommandPrefix();
    EXPECT_EQ("TranslatePage|www.x.org", message.GetHost());
    EXPECT_EQ("GET http://TranslatePage|www.x.org:81/p HTTP/1.0", message.FirstLine());
    EXPECT_EQ("http://TranslatePage|www.x.org:81/p", message.GetRequestURI());
    message.RemoveCommandPrefix();
    message.RemoveCommandPrefix();
    EXPECT_EQ("www.x.org", message.GetHost());
}

TEST(NarrowTextTest, Helpers) {
    EXPECT_EQ("ab", LeftBytes("abc", 2));
    EXPECT_EQ("abc", LeftBytes("abc", 9));
    EXPECT_EQ("bc", RightBytes("abc", 2));
    EXPECT_EQ("abc", RightBytes("abc", 3));
    // The view is given its length of 4 so that the zero byte lies inside it; the result ends
    // before that byte.
    EXPECT_EQ("b", BytesFrom(std::string_view("ab\0c", 4), 1));
    EXPECT_EQ("", BytesFrom("ab", 2));
    EXPECT_EQ("bc", MidBytes("abcd", 1, 2));
    // A start at the very end gives the whole text back, unlike BytesFrom, which gives an empty
    // string there.
    EXPECT_EQ("abcd", MidBytes("abcd", 4, 2));
    EXPECT_EQ(2, FindFrom("abc", "", 2));
    // An empty needle is found at the start position itself, up to and including the text's length
    // of 3; a start of 4 lies past the end and gives -1.
    EXPECT_EQ(3, FindFrom("abc", "", 3));
    EXPECT_EQ(-1, FindFrom("abc", "c", 3));
    EXPECT_EQ(-1, FindFrom("abc", "", 4));
    EXPECT_EQ(1, FindFrom("abcb", "b", 0));
    EXPECT_EQ(3, FindFrom("abcb", "b", 2));
    std::string mixed = "AbC\xC3\x89";
    // Lowering begins at position 1, so the first A keeps its case while the C changes. The two
    // bytes of the accented letter are not ASCII and stay.
    MakeLowerNarrowAscii(mixed, 1);
    EXPECT_EQ("Abc\xC3\x89", mixed);
    EXPECT_EQ("a|b|", ThroughLastBar("a|b|c"));
    EXPECT_EQ("", ThroughLastBar("abc"));
    EXPECT_EQ("c", AfterLastBar("a|b|c"));
    EXPECT_EQ("abc", AfterLastBar("abc"));
    EXPECT_EQ(-12, LeadingNumber("  -12x"));
    EXPECT_EQ(0, LeadingNumber("x12"));
}

// Puts a string in the place of the socket. The base class does the buffering and calls SendBytes
// when it lets bytes go, so counting those calls tells waiting bytes from sent ones.
class StringWriter final : public AbstractBufferedWriteSocketWrapper {
public:
    // The flush has to happen in this destructor: once the base class's runs, the override of
    // SendBytes and the string it fills are gone.
    ~StringWriter() override { FlushQuietly(); }
    std::string sent;
    int sends = 0;

private:
    void SendBytes(const char* bytes, std::size_t count) override {
        sent.append(bytes, count);
        ++sends;
    }
};

TEST(BufferedWriteSocketTest, WriteHeaderCapitalisesAndWritesLongLinesWhole) {
    const struct {
        const char* name;
        const char* value;
        std::string line;
    } cases[] = {
        {"x-forwarded-for", "1", "X-Forwarded-For: 1\r\n"},
        {"-a", "v", "-A: v\r\n"},
        {"", "v", ": v\r\n"},
        {"content-type", "text/html", "Content-Type: text/html\r\n"},
    };
    for (const auto& c : cases) {
        StringWriter writer;
        writer.WriteHeader(c.name, c.value);
        writer.Flush();
        EXPECT_EQ(c.line, writer.sent);
    }
    StringWriter writer;
    const std::string longValue(20000, 'v');
    writer.WriteHeader("cookie", longValue);
    writer.Flush();
    EXPECT_EQ("Cookie: " + longValue + "\r\n", writer.sent);
}

TEST(BufferedWriteSocketTest, BytesLeaveAtFlushThresholdOrDestruction) {
    std::string sent;
    {
        StringWriter writer;
        writer.Write("abc");
        EXPECT_EQ(0, writer.sends);
        // Three bytes are waiting, fewer than 4, so nothing leaves yet. The next two make five,
        // and the write that passes the threshold sends them together in one call.
        writer.SetFlushThreshold(4);
        writer.Write("de");
        EXPECT_EQ("abcde", writer.sent);
        writer.Write("f");
        EXPECT_EQ(1, writer.sends);
        writer.Flush();
        // With nothing waiting, a flush makes no call, so the count stays at 2.
        writer.Flush();
        EXPECT_EQ(2, writer.sends);
        EXPECT_EQ("abcdef", writer.sent);
    }
}

// Reading a request from a real socket, in pieces and against the limits.
class SocketHeadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_)); }
    void TearDown() override {
        ::close(sockets_[0]);
        if (sockets_[1] >= 0) ::close(sockets_[1]);
    }
    // Sends from its own thread so that the test can read meanwhile. The thread holds a copy of
    // the bytes, and shutting down only the sending direction gives the reader an end of stream.
    // Join has to be called before the fixture goes or the next send starts, because destroying or
    // overwriting a joinable std::thread terminates the program.
    void SendAndClose(const std::string& bytes, std::size_t piece = 7) {
        writer_ = std::thread([this, bytes, piece] {
            for (std::size_t at = 0; at < bytes.size(); at += piece) {
                net::SendAll(sockets_[1], bytes.substr(at, piece));
            }
            ::shutdown(sockets_[1], SHUT_WR);
        });
    }
    void Join() {
        if (writer_.joinable()) writer_.join();
    }
    // Index 0 is the end the message reads from, index 1 the end the thread writes to.
    int sockets_[2] = {-1, -1};
    std::thread writer_;
};

TEST_F(SocketHeadTest, AHeadSplitAcrossReceivesParsesWhole) {
    // Pieces of 5 put the head's end and "ab" into one send, so the body's
    // first bytes arrive with the head however the receives fall.
    SendAndClose("POST http://srv/form HTTP/1.1\r\nContent-Length: 4\r\nHost: srv\r\n\r\nab", 5);
    HTTPMessage message;
    std::string body;
    message.ReadFromSocket(sockets_[0], body, RequestLimits{});
    Join();
    EXPECT_EQ("POST", message.GetMethod());
    EXPECT_EQ("srv", message.GetHost());
    EXPECT_EQ("4", message.GetHeader("content-length"));
    EXPECT_EQ("ab", body.substr(0, 2));
}

TEST_F(SocketHeadTest, LimitsRefuseOverlongLinesAndTooManyHeaders) {
    struct Case {
        std::string head;
        int status;
    };
    std::string manyHeaders = "GET http://a/ HTTP/1.0\r\n";
    // These lines are short, so it is their number and not their length that brings the 431.
    for (int i = 0; i < 101; ++i) manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
    // The length limit applies to single lines: 9000 bytes are refused, with 414 in the request
    // line and 431 in a header, while two lines of 8000 pass although the head is then over 16,000
    // bytes long. Status 0 means nothing was thrown.
    const Case cases[] = {
        {"GET http://a/" + std::string(9000, 'p') + " HTTP/1.0\r\n\r\n", 414},
        {"GET http://a/ HTTP/1.0\r\nCookie: " + std::string(9000, 'c') + "\r\n\r\n", 431},
        {manyHeaders + "\r\n", 431},
        {"GET http://a/" + std::string(8000, 'p') + " HTTP/1.0\r\nCookie: " + std::string(8000, 'c') + "\r\n\r\n", 0},
    };
    for (const Case& c : cases) {
        // The sending side is shut down after each case, so the next one needs a new pair. The
        // first round closes the pair the framework's own SetUp opened.
        TearDown();
        SetUp();
        SendAndClose(c.head);
        HTTPMessage message;
        std::string body;
        int status = 0;
        try {
            message.ReadFromSocket(sockets_[0], body, RequestLimits{});
        } catch (const RequestRejected& e) {
            status = e.Status();
        }
        Join();
        EXPECT_EQ(c.status, status) << c.head.substr(0, 40);
    }
}

}  // namespace
}  // namespace mv::webproxy
