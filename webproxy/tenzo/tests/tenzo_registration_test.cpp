// TenzoWebProxy's registration and its start with "Startup", as separate
// processes on the test's registry.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "interfaces/engine.h"
#include "interfaces/webserver.h"
#include "interfaces/webserver_dispatch.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/com_ptr.h"
#include "platform/com/running_objects.h"
#include "testsupport/built_programs.h"
#include "platform/net/socket_io.h"
#include "platform/win32/registry.h"
#include "testsupport/process_tools.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy {
namespace {

using namespace std::chrono_literals;
using mv::testing::ExportRegistry;
using mv::testing::HasSection;
using mv::testing::RegistrySections;

const std::string kRoot = "[HKEY_CLASSES_ROOT\\";
const std::string kClass = kRoot + "CLSID\\{BFF13250-549D-4542-A816-75A9FEAEF07C}";
const std::string kAppId = "\"AppID\"=\"{3246E75B-6F14-4bfd-97A2-DA732A99464E}\"";

std::string Program() { return mv::testing::BuiltFile("TenzoWebProxy"); }

TEST(TenzoRegistrationTest, RegServerInAnyCaseWritesTheClassAppIdAndTypeLibraryAndUnregServerRemovesThem) {
    for (const char* form : {"/regserver", "-RegServer"}) {
        ASSERT_EQ(0, mv::testing::RunProgram({Program(), form})) << form;
        const RegistrySections classes = ExportRegistry("HKCR");
        EXPECT_TRUE(HasSection(classes, kRoot + "TZDodOzuzidevov.Application.1]", "@=\"TenzoWebProxy Application Class\""));
        EXPECT_TRUE(HasSection(classes, kRoot + "TZDodOzuzidevov.Application\\CLSID]",
                               "@=\"{BFF13250-549D-4542-A816-75A9FEAEF07C}\""));
        EXPECT_TRUE(HasSection(classes, kClass + "]", "@=\"TenzoWebProxy Application Class\""));
        EXPECT_TRUE(HasSection(classes, kClass + "]", kAppId));
        EXPECT_TRUE(HasSection(classes, kClass + "\\ProgID]", "@=\"TZDodOzuzidevov.Application.1\""));
        EXPECT_TRUE(HasSection(classes, kClass + "\\VersionIndependentProgID]", "@=\"TZDodOzuzidevov.Application\""));
        EXPECT_TRUE(HasSection(classes, kClass + "\\LocalServer32]", "@=\"" + Program() + "\""));
        EXPECT_TRUE(HasSection(classes, kRoot + "AppID\\{3246E75B-6F14-4bfd-97A2-DA732A99464E}]", "@=\"TenzoWebProxy\""));
        EXPECT_TRUE(HasSection(classes, kRoot + "AppID\\TZDodOzuzidevov.exe]", kAppId));
        EXPECT_TRUE(HasSection(classes, kRoot + "TypeLib\\{1FEEABBB-8531-459C-9A6F-721FC91C5A6E}\\1.0]",
                               "@=\"TenzoWebProxy Type Library\""));

        ASSERT_EQ(0, mv::testing::RunProgram({Program(), "/UnregServer"}));
        for (const auto& [section, lines] : ExportRegistry("HKCR")) {
            EXPECT_EQ(std::string::npos, section.find("TZDodOzuzidevov")) << section;
            EXPECT_EQ(std::string::npos, section.find("BFF13250")) << section;
            EXPECT_EQ(std::string::npos, section.find("3246E75B")) << section;
            EXPECT_EQ(std::string::npos, section.find("1FEEABBB")) << section;
        }
    }
}

// The application object of a program started with "Startup", once it has
// switched itself on; null when it did not within ten seconds.
ComPtr<IHTTPProxyTranslationApp2> SwitchedOnProxy() {
    ComPtr<IUnknown> active;
    for (int i = 0; i < 400 && FAILED(GetActiveObject(CLSID_DodOzuzidevovApp, nullptr, active.ReleaseAndGetAddressOf()));
         ++i)
        std::this_thread::sleep_for(25ms);
    ComPtr<IHTTPProxyTranslationApp2> proxy;
    if (!active || FAILED(active->QueryInterface(IID_IHTTPProxyTranslationApp2, proxy.ReleaseAndGetVoidAddressOf())))
        return nullptr;
    LONG running = 0;
    for (int i = 0; i < 400 && running == 0; ++i) {
        if (FAILED(proxy->get_Running(&running))) return nullptr;
        if (running == 0) std::this_thread::sleep_for(25ms);
    }
    return running == 1 ? proxy : nullptr;
}

// A second start with "Startup" finds the running proxy through the running
// object table and switches it on once more: one client's switch-off then
// leaves it on, a second turns it off.
TEST(TenzoStartupTest, ASecondStartWithStartupSwitchesTheFirstProcessOn) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    testing::UseOwnPortRange();
    ASSERT_EQ(0, mv::testing::RunProgram({Program(), "-RegServer"}));
    const pid_t first = mv::testing::SpawnBuiltProgram("TenzoWebProxy", {"/Startup"});
    ASSERT_GT(first, 0);
    ComPtr<IHTTPProxyTranslationApp2> proxy = SwitchedOnProxy();
    ASSERT_TRUE(proxy);
    LONG running = 1;

    // Until the second start has switched it on too, one switch-off turns
    // the first process off; it is switched on again after a try. While a try
    // has it off the first process is out of the running object table, and a
    // second start looking then finds nothing and never switches it on: so
    // each round gives its second start longer before its one try, and a round
    // that missed ends its second start and begins a new one.
    pid_t second = -1;
    bool stayedOn = false;
    auto settle = 2s;
    for (int round = 0; round < 5 && !stayedOn; ++round, settle *= 2) {
        if (second > 0) {
            ::kill(second, SIGTERM);
            mv::testing::WaitForExit(second, 10s);
        }
        second = mv::testing::SpawnBuiltProgram("TenzoWebProxy", {"/Startup"});
        ASSERT_GT(second, 0);
        std::this_thread::sleep_for(settle);
        EXPECT_EQ(S_OK, proxy->put_Running(0));
        EXPECT_EQ(S_OK, proxy->get_Running(&running));
        stayedOn = running == 1;
        if (!stayedOn) {
            EXPECT_EQ(S_OK, proxy->put_Running(1));
        }
    }
    EXPECT_TRUE(stayedOn) << "the second start switched the first process on";
    INT port = -1;
    EXPECT_EQ(S_OK, proxy->get_ServerPort(&port));
    testing::TestHttpServer server(testing::TestHttpServer::Fixed("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    EXPECT_EQ("hello", testing::Body(testing::Exchange(static_cast<std::uint16_t>(port),
                                                       "GET http://127.0.0.1:" + std::to_string(server.Port()) +
                                                           "/ HTTP/1.0\r\n\r\n")));
    EXPECT_EQ(S_OK, proxy->put_Running(0));
    EXPECT_EQ(S_OK, proxy->get_Running(&running));
    EXPECT_EQ(0, running);
    proxy.Reset();
    EXPECT_EQ(0, mv::testing::WaitForExit(first, 10s)) << "switched off twice and released, the first process ends";
    // The second start waits for clients like any start without switches.
    ::kill(second, SIGTERM);
    mv::testing::WaitForExit(second, 10s);
    CoUninitialize();
}

// What has come on the socket within `limit`, until the peer closes or
// `enough` bytes are there; nullopt when the socket stayed open with less.
std::optional<std::string> ReadUntilClosed(int socket, std::size_t enough, std::chrono::seconds limit) {
    std::string got;
    char buffer[16384];
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.size() < enough && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) return got;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    if (got.size() >= enough) return got;
    return std::nullopt;
}

// SIGTERM, as a session's end sends it, with an idle client, a client that
// sent half a request and a page being translated: every connection is
// closed, the port stops taking new ones and the program exits with 0 at once.
TEST(TenzoSessionEndTest, SigtermClosesEveryConnectionAndExitsCleanly) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    testing::UseOwnPortRange();
    ASSERT_EQ(0, mv::testing::RunProgram({Program(), "-RegServer"}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libTZTranslationEngineLocator.so")}));
    // Its own limits, not those an earlier test of this process stored.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance");
    const pid_t proxy = mv::testing::SpawnBuiltProgram("TenzoWebProxy", {"/Startup"});
    ASSERT_GT(proxy, 0);
    // A failed check must not leave the program running for the tests after it.
    struct Reaper {
        pid_t pid;
        ~Reaper() { mv::testing::WaitForExit(pid, 0s); }
    } reaper{proxy};
    INT port = -1;
    {
        const ComPtr<IHTTPProxyTranslationApp2> app = SwitchedOnProxy();
        ASSERT_TRUE(app);
        ASSERT_EQ(S_OK, app->get_ServerPort(&port));
    }
    const auto proxyPort = static_cast<std::uint16_t>(port);
    std::string page = "<HTML><BODY>";
    for (int i = 0; i < 3000; ++i) page += i % 2 ? "<P>I see the new books.</P>" : "<P>The house is big.</P>";
    page += "</BODY></HTML>";
    testing::TestHttpServer server(testing::TestHttpServer::Fixed(testing::Response("text/html", page)));

    const int idle = testing::ConnectTo(proxyPort);
    const int half = testing::ConnectTo(proxyPort);
    const int busy = testing::ConnectTo(proxyPort);
    ASSERT_GE(idle, 0);
    ASSERT_GE(half, 0);
    ASSERT_GE(busy, 0);
    net::SendAll(half, "GET http://127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html HTTP/1.0\r\n");
    net::SendAll(busy, "GET http://127.0.0.1:" + std::to_string(proxyPort) + "/English_to_Japanese|TranslatePage|" +
                           "127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html HTTP/1.0\r\n\r\n");
    const std::optional<std::string> begun = ReadUntilClosed(busy, 4000, 60s);
    ASSERT_TRUE(begun && testing::HasJapanese(*begun)) << begun.value_or("(nothing)");

    ASSERT_EQ(0, ::kill(proxy, SIGTERM));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(0, mv::testing::WaitForExit(proxy, 10s)) << "the program ends with 0 on SIGTERM";
    reaper.pid = -1;  // waited for (or killed) above
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s) << "promptly";
    for (const int socket : {idle, half, busy}) {
        EXPECT_TRUE(ReadUntilClosed(socket, std::string::npos, 5s).has_value()) << "the connection is closed";
        ::close(socket);
    }
    const int again = testing::ConnectTo(proxyPort);
    EXPECT_LT(again, 0) << "the port still takes connections";
    if (again >= 0) ::close(again);
    CoUninitialize();
}

TEST(TenzoTypeLibraryTest, ItHoldsTheApplicationPageCacheSourceAndTheEngineCallbacks) {
    ComPtr<ITypeLib> library;
    ASSERT_EQ(S_OK, atl::CreateTypeLib(interfaces::kProxyServerLib, library.ReleaseAndGetAddressOf()));
    for (const GUID* guid : {&CLSID_DodOzuzidevovApp, &IID_IHTTPProxyTranslationApp, &IID_IHTTPProxyTranslationApp2,
                             &IID_IMVProxyPageCache, &IID_IProxyTranslationSource,
                             &CLSID_ProxyServerLib_BogusHackToAssureInterfacesInTypeLib}) {
        ComPtr<ITypeInfo> info;
        EXPECT_EQ(S_OK, library->GetTypeInfoOfGuid(*guid, info.ReleaseAndGetAddressOf()));
    }
    // The engine's callbacks of this line, which the proxy implements.
    EXPECT_EQ(mv::MakeGuid("52560191-A999-4347-990A-613AA4EE6FE0"), IID_ITranslationError);
}

TEST(TenzoStartupTest, StartupRunsTheProxyUntilSwitchedOffAndReleased) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    testing::UseOwnPortRange();
    ASSERT_EQ(0, mv::testing::RunProgram({Program(), "-RegServer"}));
    const pid_t child = mv::testing::SpawnBuiltProgram("TenzoWebProxy", {"/Startup"});
    ASSERT_GT(child, 0);
    ComPtr<IHTTPProxyTranslationApp2> proxy = SwitchedOnProxy();
    ASSERT_TRUE(proxy) << "the running proxy is in the running object table, switched on";
    INT port = -1;
    EXPECT_EQ(S_OK, proxy->get_ServerPort(&port));
    testing::TestHttpServer server(testing::TestHttpServer::Fixed("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    EXPECT_EQ("hello", testing::Body(testing::Exchange(static_cast<std::uint16_t>(port),
                                                       "GET http://127.0.0.1:" + std::to_string(server.Port()) +
                                                           "/ HTTP/1.0\r\n\r\n")));
    EXPECT_EQ(S_OK, proxy->put_Running(0));
    proxy.Reset();
    EXPECT_EQ(0, mv::testing::WaitForExit(child, 10s)) << "switched off and released, the process ends";
    CoUninitialize();
}

}  // namespace
}  // namespace mv::webproxy
