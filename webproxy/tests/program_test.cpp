// The PiloWebProxy program in its own process: registration, the
// application object over COM, the proxy it runs, and curl through it.

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "engine/server/tests/program_test_support.h"
#include "interfaces/webserver.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/com/running_objects.h"
#include "platform/net/loopback_listener.h"
#include "platform/win32/sync.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy {
namespace {

using namespace std::chrono_literals;
using mv::testing::BuiltProgramPath;
using mv::testing::KeyExists;
using mv::testing::RunProgram;
using testing::Shell;
using testing::TestHttpServer;

const std::string kClsid = "{0F2C003E-5DCA-42e4-A24C-E8C5D363CCE0}";

std::string ProgramPath() { return BuiltProgramPath("PiloWebProxy"); }

TEST(WebProxyProgramTest, RegistrationSwitchesInAnyCaseAndFailure) {
    // Each round ends by unregistering, so the keys found in the next one come from its own
    // spelling of the switch and are not left over.
    for (const char* form : {"-RegServer", "/regserver", "-REGSERVER"}) {
        ASSERT_EQ(0, RunProgram(ProgramPath(), form)) << form;
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClsid + "\\LocalServer32")) << form;
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "PiloWebProxy.Application\\CurVer"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\Tenzo Dod Ozuzidevov.exe"));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Tenzo\\Component\\PiloWebProxy.Application"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{8502966E-A970-408E-8651-63C5AA962204}"));
        ASSERT_EQ(0, RunProgram(ProgramPath(), "/UnRegServer"));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClsid));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "PiloWebProxy.Application"));
    }
    // A registry that cannot be opened fails the registration.
    const std::string registry = std::getenv("MEROVANCE_REGISTRY");
    // A folder below an ordinary file cannot be opened or created, whatever rights the user has,
    // so this works for root as well.
    const std::string notAFolder = registry + "-file";
    std::FILE* file = std::fopen(notAFolder.c_str(), "w");
    std::fclose(file);
    ::setenv("MEROVANCE_REGISTRY", (notAFolder + "/inside").c_str(), 1);
    // The result is only stored here and checked after the variable has been put back, so that
    // later tests find the usual registry.
    const int failed = RunProgram(ProgramPath(), "-RegServer");
    ::setenv("MEROVANCE_REGISTRY", registry.c_str(), 1);
    EXPECT_NE(0, failed);
}

// Registers the program, has COM start it as a local server and holds two interfaces of one
// object: IPiloWebProxy starts and stops the proxy, IPiloWebProxy2 tells its port.
class WebProxyOverComTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Must come before the first port is read from the environment and before the program
        // starts, as the tests expect the program to search from the same port.
        testing::UseOwnPortRange();
        firstPort_ = static_cast<std::uint16_t>(std::stoi(std::getenv("MEROVANCE_WEBPROXY_FIRST_PORT")));
        ASSERT_EQ(0, RunProgram(ProgramPath(), "-RegServer"));
        // Set before CoCreateInstance, which starts the server, and taken back in TearDown so that
        // later tests are not affected.
        com::SetLocalServersRunApart(true);
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_PiloWebProxyApp, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloWebProxy,
                                         proxy_.ReleaseAndGetVoidAddressOf()));
        ASSERT_EQ(S_OK, proxy_->QueryInterface(IID_IPiloWebProxy2, port_.ReleaseAndGetVoidAddressOf()));
    }
    void TearDown() override {
        // The pointers are released before CoUninitialize, because a release afterwards would call
        // into COM when it is already closed.
        port_.Reset();
        proxy_.Reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }
    LONG Running() {
        LONG running = -7;
        EXPECT_EQ(S_OK, proxy_->get_Running(&running));
        return running;
    }
    INT Port() {
        // A value the program is not expected to give, unlike -1, which is the real answer while
        // nothing listens. A call that leaves the output alone therefore fails the caller's
        // comparison.
        INT port = -7;
        EXPECT_EQ(S_OK, port_->get_ServerPort(&port));
        return port;
    }

    std::uint16_t firstPort_ = 0;
    ComPtr<IPiloWebProxy> proxy_;
    ComPtr<IPiloWebProxy2> port_;
};

TEST_F(WebProxyOverComTest, RunningCountsItsPutsAndServerPortFollowsTheListener) {
    EXPECT_EQ(0, Running());
    EXPECT_EQ(-1, Port());
    // Takes the first port of the range away, so the proxy has to settle on the one after it.
    net::LoopbackListener held;
    ASSERT_EQ(firstPort_, held.BindAndListen(firstPort_, firstPort_));
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    EXPECT_EQ(1, Running());
    EXPECT_EQ(firstPort_ + 1, Port());
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    // Two starts and one stop leave one start open, so the proxy must go on serving, as the
    // fetches below show. The next put of 0 closes it.
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    EXPECT_EQ(1, Running());
    TestHttpServer server(TestHttpServer::Fixed("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    EXPECT_EQ("ok", testing::Body(testing::Exchange(static_cast<std::uint16_t>(Port()),
                                                    "GET http://127.0.0.1:" + std::to_string(server.Port()) +
                                                        "/ HTTP/1.0\r\n\r\n")));
    // An address without a path asks the server for its root.
    EXPECT_EQ("ok", testing::Body(testing::Exchange(static_cast<std::uint16_t>(Port()),
                                                    "GET http://127.0.0.1:" + std::to_string(server.Port()) +
                                                        " HTTP/1.0\r\n\r\n")));
    // The client named no path, yet the origin must see a slash, since a request line needs one.
    EXPECT_EQ(0u, server.LastRequest().find("GET / HTTP/")) << server.LastRequest();
    // The running object table finds the running application.
    ComPtr<IUnknown> active;
    EXPECT_EQ(S_OK, GetActiveObject(CLSID_PiloWebProxyApp, nullptr, active.ReleaseAndGetAddressOf()));
    active.Reset();
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    EXPECT_EQ(0, Running());
    EXPECT_EQ(-1, Port());
    // Here -1 means that no connection was made: the port is closed in fact and not just reported
    // so.
    EXPECT_EQ(-1, testing::ConnectTo(static_cast<std::uint16_t>(firstPort_ + 1)));

    // Both first ports held: the next one; a port put beforehand changes nothing.
    net::LoopbackListener second;
    ASSERT_EQ(firstPort_ + 1, second.BindAndListen(firstPort_ + 1, firstPort_ + 1));
    ASSERT_EQ(S_OK, port_->put_ServerPort(9000));
    // While stopped, the property gives back what was put. Starting searches the range from its
    // first port again and replaces the 9000.
    EXPECT_EQ(9000, Port());
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    EXPECT_EQ(firstPort_ + 2, Port());
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    held.Close();
    second.Close();
    // With both listeners closed the search ends at the first port, so neither the 9000 nor the
    // port used last, firstPort_ + 2, is preferred.
    ASSERT_EQ(S_OK, port_->put_ServerPort(9000));
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    EXPECT_EQ(firstPort_, Port());
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
}

TEST_F(WebProxyOverComTest, CurlFetchesThroughTheRunningProxy) {
    if (Shell("command -v curl").empty()) GTEST_SKIP() << "curl is not installed";
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    const std::string page = "<html><body>through the proxy</body></html>";
    TestHttpServer server(TestHttpServer::Fixed("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                                std::to_string(page.size()) + "\r\n\r\n" + page));
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(Port());
    const std::string target = "http://127.0.0.1:" + std::to_string(server.Port()) + "/index.html";
    EXPECT_EQ(page, Shell("curl -s --noproxy '' -x " + proxyUrl + " " + target));
    const std::string seen = server.LastRequest();
    // curl sends the proxy the full address, by default as HTTP/1.1; the origin gets the path
    // alone and HTTP/1.0.
    EXPECT_EQ(0u, seen.find("GET /index.html HTTP/1.0\r\n")) << seen;
    // A closed port: the connection page, 502.
    std::uint16_t closed;
    {
        TestHttpServer gone(TestHttpServer::Fixed(""), 10);
        closed = gone.Port();
    }
    EXPECT_EQ("502", Shell("curl -s -o /dev/null -w '%{http_code}' --noproxy '' -x " + proxyUrl +
                           " http://127.0.0.1:" + std::to_string(closed) + "/"));
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
}

TEST_F(WebProxyOverComTest, TheProcessEndsWhenStoppedAndReleased) {
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    // The named mutex serves as the sign that the program is alive. OpenMutexA only opens an
    // existing one, so it gives null once the last handle is gone.
    HANDLE marker = OpenMutexA(SYNCHRONIZE, FALSE, "PiloTQWebProxyServer");
    EXPECT_NE(nullptr, marker);
    // A handle left open here would itself keep the mutex in existence, and the loop below would
    // never see it disappear.
    if (marker) CloseHandle(marker);
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    // Stopping is not enough by itself: the references held here must go as well before the
    // process ends.
    port_.Reset();
    proxy_.Reset();
    bool gone = false;
    // 200 rounds of 25 ms allow the process about 5 seconds to end.
    for (int i = 0; i < 200 && !gone; ++i) {
        HANDLE still = OpenMutexA(SYNCHRONIZE, FALSE, "PiloTQWebProxyServer");
        gone = still == nullptr;
        if (still) CloseHandle(still);
        if (!gone) std::this_thread::sleep_for(25ms);
    }
    EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace mv::webproxy

namespace mv::webproxy {
namespace {

// Here the test starts the program itself instead of leaving that to COM, and reaches its object
// through the running object table.
TEST(WebProxyStartupTest, StartupRunsTheProxyOnTheTrayLoopUntilStoppedAndReleased) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    testing::UseOwnPortRange();
    ASSERT_EQ(0, RunProgram(ProgramPath(), "-RegServer"));
    // The tray's Qt loop runs offscreen.
    const char* previous = std::getenv("QT_QPA_PLATFORM");
    // Copied into a string first, because the pointer from getenv may no longer be valid after the
    // variable is changed.
    const std::string saved = previous ? previous : "";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The child takes the environment as it is at its start, so the variable can be restored
    // straight afterwards.
    const pid_t child = mv::testing::StartProgram(ProgramPath(), {"/Startup"});
    if (previous) {
        ::setenv("QT_QPA_PLATFORM", saved.c_str(), 1);
    } else {
        ::unsetenv("QT_QPA_PLATFORM");
    }
    ASSERT_NE(0, child);
    ComPtr<IUnknown> active;
    // The object shows up in the table only some time after the process starts, so this tries for
    // about 10 seconds, 400 times 25 ms.
    for (int i = 0; i < 400 && FAILED(GetActiveObject(CLSID_PiloWebProxyApp, nullptr, active.ReleaseAndGetAddressOf()));
         ++i) {
        std::this_thread::sleep_for(25ms);
    }
    ASSERT_TRUE(active);
    ComPtr<IPiloWebProxy> proxy;
    ComPtr<IPiloWebProxy2> port;
    ASSERT_EQ(S_OK, active->QueryInterface(IID_IPiloWebProxy, proxy.ReleaseAndGetVoidAddressOf()));
    ASSERT_EQ(S_OK, active->QueryInterface(IID_IPiloWebProxy2, port.ReleaseAndGetVoidAddressOf()));
    // With this reference gone, the two interface pointers are what the test still holds, and
    // resetting them later releases the program.
    active.Reset();
    // The object is registered a moment before its listener starts.
    LONG running = 0;
    INT bound = -1;
    for (int i = 0; i < 400 && running == 0; ++i) {
        EXPECT_EQ(S_OK, proxy->get_Running(&running));
        if (running == 0) std::this_thread::sleep_for(25ms);
    }
    EXPECT_EQ(1, running);
    EXPECT_EQ(S_OK, port->get_ServerPort(&bound));
    EXPECT_GT(bound, 0);
    TestHttpServer server(TestHttpServer::Fixed("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    EXPECT_EQ("hello", testing::Body(testing::Exchange(static_cast<std::uint16_t>(bound),
                                                       "GET http://127.0.0.1:" + std::to_string(server.Port()) +
                                                           "/ HTTP/1.0\r\n\r\n")));
    EXPECT_EQ(S_OK, proxy->put_Running(0));
    port.Reset();
    proxy.Reset();
    int status = -1;
    for (int i = 0; i < 400; ++i) {
        // WNOHANG returns at once while the child still runs, which limits the wait to about 10
        // seconds. If the child does not end in that time, status stays -1, which WIFEXITED does
        // not take for a normal exit, and the check below fails.
        if (::waitpid(child, &status, WNOHANG) == child) break;
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    CoUninitialize();
}

}  // namespace
}  // namespace mv::webproxy
