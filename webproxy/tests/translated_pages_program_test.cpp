// The translated and the interlinear displays through the PiloWebProxy
// program in its own process, with the add-in line's real engine in its own:
// a browser that leaves mid-page, a stop mid-page and an engine killed
// mid-run leave nothing running. Chromium's view of them is in
// translated_pages_chromium_test.cpp.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/net/socket_io.h"
#include "webproxy/tests/proxy_program_fixture.h"

namespace mv::webproxy {
namespace {

using namespace std::chrono_literals;
using testing::HasJapanese;
using testing::ProgramProcesses;
using testing::Response;
using testing::TestHttpServer;
using TranslatedPagesProgramTest = testing::ProxyProgramTest;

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

TEST_F(EngineApartProgramTest, AnEngineKilledMidRunEndsThePageAtOnceWithANote) {
    // The silence allowed is far longer than the test waits: the end comes
    // from the engine's process being gone.
    ServerPrefFile().WriteInt("EngineSilenceTimeoutMs", 600000);
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    StartListening();
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html; charset=utf-8", LongPage())));
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const int socket = testing::ConnectTo(port_);
        ASSERT_GE(socket, 0);
        net::SendAll(socket, RequestFor(server.Port(), command));
        std::string page = ReadAtLeast(socket, 4000, 60s);
        ASSERT_TRUE(HasJapanese(testing::Body(page))) << command;
        const std::vector<pid_t> engines = ProgramProcesses("PiloEngine");
        ASSERT_FALSE(engines.empty()) << command;
        for (pid_t engine : engines) ::kill(engine, SIGKILL);
        // The page ends (the proxy closes the connection) with its note.
        const auto killed = std::chrono::steady_clock::now();
        bool closed = false;
        char buffer[4096];
        while (!closed && std::chrono::steady_clock::now() - killed < 60s) {
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) page.append(buffer, static_cast<std::size_t>(n));
            closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            if (n < 0 && !closed) std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(closed) << command;
        EXPECT_LT(std::chrono::steady_clock::now() - killed, 30s) << command;
        EXPECT_NE(std::string::npos, page.substr(0, page.find("\r\n")).find(" 200 ")) << command;
        const std::size_t note = page.rfind("<hr><p><strong>The translation engine stopped while translating this page.");
        EXPECT_NE(std::string::npos, note) << command << page.substr(page.size() - std::min<std::size_t>(page.size(), 800));
        ::close(socket);
        // A new engine serves the next page.
        TestHttpServer small(TestHttpServer::Fixed(Response("text/html", "<P>I see the new books.")), 10);
        EXPECT_TRUE(HasJapanese(testing::Body(testing::Exchange(port_, RequestFor(small.Port(), "TranslatePage|")))))
            << command;
    }
}

// Headings and links are translated one by one as the page streams: an
// engine killed midway leaves the rest of the page whole but in English,
// and a note after it says so.
TEST_F(EngineApartProgramTest, AnEngineKilledMidHeadingsPageSendsTheRestWholeWithANote) {
    ServerPrefFile().WriteInt("EngineSilenceTimeoutMs", 600000);
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    StartListening();
    std::string headings = "<HTML><BODY>";
    for (int k = 0; k < 20000; ++k) headings += "<H2>We walk to the old station.</H2><P>Body text stays.";
    headings += "<H2>The last heading.</H2></BODY></HTML>";
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html; charset=utf-8", headings)));
    const int socket = testing::ConnectTo(port_);
    ASSERT_GE(socket, 0);
    net::SendAll(socket, RequestFor(server.Port(), "TranslatePageHAndA|"));
    std::string page = ReadAtLeast(socket, 4000, 60s);
    ASSERT_TRUE(HasJapanese(testing::Body(page))) << page.substr(0, 400);
    const std::vector<pid_t> engines = ProgramProcesses("PiloEngine");
    ASSERT_FALSE(engines.empty());
    for (pid_t engine : engines) ::kill(engine, SIGKILL);
    page += ReadAtLeast(socket, std::string::npos, 60s);
    ::close(socket);
    EXPECT_NE(std::string::npos, page.substr(0, page.find("\r\n")).find(" 200 "));
    EXPECT_NE(std::string::npos, page.find("<H2>The last heading.</H2></BODY></HTML>"))
        << page.substr(page.size() - std::min<std::size_t>(page.size(), 800));
    const std::size_t note = page.rfind("<hr><p><strong>The translation engine stopped while translating this page. "
                                        "Headings and links after that point are not translated");
    EXPECT_NE(std::string::npos, note) << page.substr(page.size() - std::min<std::size_t>(page.size(), 800));
    // A new engine serves the next page.
    TestHttpServer small(TestHttpServer::Fixed(Response("text/html", "<H1>I see the new books.</H1>")), 10);
    const std::string next = testing::Exchange(port_, RequestFor(small.Port(), "TranslatePageHAndA|"));
    EXPECT_TRUE(HasJapanese(testing::Body(next)));
    EXPECT_EQ(std::string::npos, next.find("<hr><p><strong>"));
}

// The sockets in the runtime folder that nobody answers any more.
std::vector<std::string> DeadEndpoints() {
    std::vector<std::string> dead;
    const char* runtime = std::getenv("MEROVANCE_COM_RUNTIME");
    if (!runtime) return dead;
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
        if (!entry.is_socket()) continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = entry.path().string();
        if (path.size() >= sizeof address.sun_path) continue;
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) dead.push_back(path);
        ::close(fd);
    }
    return dead;
}

bool BlocksSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

bool WaitUntilGone(const std::vector<pid_t>& pids, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const bool gone = std::none_of(pids.begin(), pids.end(), [](pid_t pid) { return ::kill(pid, 0) == 0; });
        if (gone || std::chrono::steady_clock::now() > deadline) return gone;
        std::this_thread::sleep_for(20ms);
    }
}

TEST_F(EngineApartProgramTest, SigtermMidPageEndsTheProxyItsConnectionsAndItsEngineCleanly) {
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html; charset=utf-8", LongPage())));
    const int socket = testing::ConnectTo(port_);
    ASSERT_GE(socket, 0);
    net::SendAll(socket, RequestFor(server.Port(), "TranslatePage|"));
    ASSERT_TRUE(HasJapanese(testing::Body(ReadAtLeast(socket, 4000, 60s))));
    const std::vector<pid_t> proxies = ProgramProcesses("PiloWebProxy");
    const std::vector<pid_t> engines = ProgramProcesses("PiloEngine");
    ASSERT_EQ(1u, proxies.size());
    ASSERT_FALSE(engines.empty());
    // The proxy takes SIGTERM on a thread of its own; the engine it started does not inherit the block.
    for (pid_t engine : engines) EXPECT_FALSE(BlocksSigterm(engine)) << engine;
    ASSERT_EQ(0, ::kill(proxies.front(), SIGTERM));
    // The connection ends, the proxy leaves and so does the engine it started.
    char buffer[4096];
    ssize_t got = 0;
    timeval wait{60, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0) {
    }
    EXPECT_EQ(0, got);
    ::close(socket);
    EXPECT_TRUE(WaitUntilGone(proxies, 60s));
    EXPECT_TRUE(WaitUntilGone(engines, 60s));
    // Every endpoint was withdrawn, none left behind unanswered.
    EXPECT_EQ(std::vector<std::string>{}, DeadEndpoints());
    const int again = testing::ConnectTo(port_);
    EXPECT_LT(again, 0) << "the proxy's port still accepts";
    if (again >= 0) ::close(again);
    proxy_.Reset();
}

}  // namespace
}  // namespace mv::webproxy
