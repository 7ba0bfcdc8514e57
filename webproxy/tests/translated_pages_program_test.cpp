// The translated and the interlinear displays through the PiloWebProxy
// program in its own process, with the add-in line's real engine in its own:
// headless Chromium shows both in UTF-8 and Shift_JIS pages; a browser that
// leaves mid-page and an engine killed mid-run leave nothing running.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/net/socket_io.h"
#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"
#include "webproxy/tests/proxy_program_fixture.h"

namespace mv::webproxy {
namespace {

using namespace std::chrono_literals;
using testing::Between;
using testing::HasJapanese;
using testing::kFont;
using testing::ProgramProcesses;
using testing::Response;
using testing::TestHttpServer;
using TranslatedPagesProgramTest = testing::ProxyProgramTest;

const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8";

// A page long enough to keep the engine busy for a while.
std::string LongPage() {
    static const char* const sentences[] = {"I see the new books.", "The house is big.", "She reads a long letter.",
                                            "We walk to the old station.", "They like the small garden."};
    std::string page = "<HTML><BODY>";
    for (int k = 0; k < 3000; ++k) page += std::string("<P>") + sentences[k % 5];
    return page + "</BODY></HTML>";
}

// Reads from the socket until `enough` bytes came or `limit` passed.
std::string ReadAtLeast(int socket, std::size_t enough, std::chrono::seconds limit) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (got.size() < enough && std::chrono::steady_clock::now() < end) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) break;
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
        } else {
            std::this_thread::sleep_for(10ms);
        }
    }
    return got;
}

template <class Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST_F(TranslatedPagesProgramTest, ChromiumShowsBothDisplaysInUTF8AndShiftJISPages) {
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    const std::string page = "<HTML><HEAD><TITLE>Good morning</TITLE></HEAD><BODY><H1>Welcome</H1>"
                             "<P>I see the new books.</P><P id=jp>" + kJapanese + "</P><P>The house is big.</P>"
                             "</BODY></HTML>";
    mv::testing::TempDir profile;
    const char* build = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path shots = std::filesystem::path(build ? build : MV_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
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
        const std::optional<std::string> encoded = mv::testing::Iconv(page, charset.iconv, "UTF-8");
        ASSERT_TRUE(encoded.has_value()) << charset.name;
        TestHttpServer server([&](const std::string& request, int socket) {
            if (request.find(" /d/page.html ") != std::string::npos) {
                net::SendAll(socket, Response(charset.header, *encoded));
            }
        });
        for (const Display& display : displays) {
            const std::string name = std::string(display.name) + "_" + charset.name;
            // Sent as it is made: no length, the charset of the output.
            const std::string answer = testing::Exchange(port_, RequestFor(server.Port(), display.command));
            const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
            EXPECT_EQ(0u, head.find("HTTP/1.0 200 OK\r\n")) << name << ": " << head;
            EXPECT_NE(std::string::npos, head.find("\r\nContent-Type: text/html;charset=UTF-8\r\n")) << name << ": " << head;
            EXPECT_EQ(std::string::npos, head.find("Content-Length")) << name << ": " << head;
            const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/English_toJapanese|" +
                                    display.command + "127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html";
            const std::string chromium = "timeout 90 chromium --headless=new --no-sandbox --disable-gpu --no-first-run "
                                         "--user-data-dir=" + (profile.path() / name).string() +
                                         " --proxy-server=http://127.0.0.1:" + std::to_string(port_) +
                                         " '--proxy-bypass-list=<-loopback>' ";
            const std::string dom =
                testing::Shell(chromium + "--virtual-time-budget=10000 --dump-dom '" + url + "' 2>/dev/null");
            // The page's own Japanese comes through whole in both displays.
            EXPECT_NE(std::string::npos, dom.find(kJapanese)) << name << ": " << dom;
            if (std::string(display.name) == "interlinear") {
                const std::string font = "<font color=\"#803030\">";
                EXPECT_TRUE(HasJapanese(Between(dom, "I see the new books.<br>" + font, "</font>"))) << name << ": " << dom;
                EXPECT_TRUE(HasJapanese(Between(dom, "The house is big.<br>" + font, "</font>"))) << name << ": " << dom;
                EXPECT_TRUE(HasJapanese(Between(dom, "<title>Good morning", "</title>"))) << name << ": " << dom;
            } else {
                EXPECT_EQ(std::string::npos, dom.find("I see the new books.")) << name << ": " << dom;
                EXPECT_TRUE(HasJapanese(Between(dom, "<h1>", "</h1>"))) << name << ": " << dom;
                EXPECT_TRUE(HasJapanese(Between(dom, "<title>", "</title>"))) << name << ": " << dom;
            }
            const std::filesystem::path shot = shots / ("webproxy_" + name + ".png");
            std::filesystem::remove(shot);
            testing::Shell(chromium + "--window-size=800,600 --screenshot=" + shot.string() + " '" + url +
                           "' 2>/dev/null");
            EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
        }
    }
}

TEST_F(TranslatedPagesProgramTest, ABrowserLeavingMidPageLeavesNothingRunning) {
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html; charset=utf-8", LongPage())));
    // One short page first, so the proxy's threads and the engine are at rest.
    {
        TestHttpServer small(TestHttpServer::Fixed(Response("text/html", "<P>I see the new books.")), 10);
        ASSERT_TRUE(HasJapanese(testing::Body(testing::Exchange(port_, RequestFor(small.Port(), "TranslatePage|")))));
    }
    const std::vector<pid_t> proxies = ProgramProcesses("PiloWebProxy");
    ASSERT_EQ(1u, proxies.size());
    std::this_thread::sleep_for(300ms);
    const int threadsAtRest = testing::ThreadCount(proxies[0]);

    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const int socket = testing::ConnectTo(port_);
        ASSERT_GE(socket, 0);
        net::SendAll(socket, RequestFor(server.Port(), command));
        const std::string started = ReadAtLeast(socket, 4000, 60s);
        ASSERT_TRUE(HasJapanese(testing::Body(started))) << command << ": " << started.substr(0, 400);
        ::close(socket);
        // The engine's run ends, and with it the page's worker and the
        // connection: the proxy is back to its threads at rest.
        EXPECT_TRUE(WaitFor([&] { return testing::ThreadCount(proxies[0]) <= threadsAtRest; }, 30s))
            << command << ": " << testing::ThreadCount(proxies[0]) << " threads, " << threadsAtRest << " at rest";
    }
    // The engine is free for the next page.
    const auto start = std::chrono::steady_clock::now();
    TestHttpServer small(TestHttpServer::Fixed(Response("text/html", "<P>The house is big.")), 20);
    EXPECT_TRUE(HasJapanese(testing::Body(testing::Exchange(port_, RequestFor(small.Port(), "TranslatePage|")))));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST_F(TranslatedPagesProgramTest, StoppingTheProxyMidPageEndsTheRunAndClosesTheConnection) {
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html; charset=utf-8", LongPage())));
    const int socket = testing::ConnectTo(port_);
    ASSERT_GE(socket, 0);
    net::SendAll(socket, RequestFor(server.Port(), "TranslatePage|"));
    ASSERT_TRUE(HasJapanese(testing::Body(ReadAtLeast(socket, 4000, 60s))));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    // Whatever was still on its way, then the end.
    ReadAtLeast(socket, std::string::npos, 20s);
    char byte = 0;
    EXPECT_EQ(0, ::recv(socket, &byte, 1, MSG_DONTWAIT));
    ::close(socket);
    // The engine is free for a page after the next start.
    StartListening();
    TestHttpServer small(TestHttpServer::Fixed(Response("text/html", "<P>I see the new books.")), 10);
    EXPECT_TRUE(HasJapanese(testing::Body(testing::Exchange(port_, RequestFor(small.Port(), "TranslatePage|")))));
}

// The proxy started with its engine in a process of its own.
class EngineApartProgramTest : public testing::ProxyProgramTest {
protected:
    void SetUp() override {
        ::setenv("MEROVANCE_LOCAL_SERVERS", "process", 1);
        ProxyProgramTest::SetUp();
    }
    void TearDown() override {
        ProxyProgramTest::TearDown();
        ::unsetenv("MEROVANCE_LOCAL_SERVERS");
    }
};

TEST_F(EngineApartProgramTest, AnEngineKilledMidRunEndsThePageAfterItsSilence) {
    ServerPrefFile().WriteInt("EngineSilenceTimeoutMs", 1500);
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    StartListening();
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html; charset=utf-8", LongPage())));
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const int socket = testing::ConnectTo(port_);
        ASSERT_GE(socket, 0);
        net::SendAll(socket, RequestFor(server.Port(), command));
        const std::string started = ReadAtLeast(socket, 4000, 60s);
        ASSERT_TRUE(HasJapanese(testing::Body(started))) << command;
        const std::vector<pid_t> engines = ProgramProcesses("PiloEngine");
        ASSERT_FALSE(engines.empty()) << command;
        for (pid_t engine : engines) ::kill(engine, SIGKILL);
        // The page ends (the proxy closes the connection) soon after the silence.
        const auto killed = std::chrono::steady_clock::now();
        bool closed = false;
        char buffer[4096];
        while (!closed && std::chrono::steady_clock::now() - killed < 30s) {
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
            closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            if (n < 0 && !closed) std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(closed) << command;
        EXPECT_LT(std::chrono::steady_clock::now() - killed, 15s) << command;
        ::close(socket);
        // A new engine serves the next page.
        TestHttpServer small(TestHttpServer::Fixed(Response("text/html", "<P>I see the new books.")), 10);
        EXPECT_TRUE(HasJapanese(testing::Body(testing::Exchange(port_, RequestFor(small.Port(), "TranslatePage|")))))
            << command;
    }
}

}  // namespace
}  // namespace mv::webproxy
