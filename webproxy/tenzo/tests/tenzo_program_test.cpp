// The TenzoWebProxy program in its own process, built from the add-in line's
// proxy sources for the multilingual line: its COM identity, the counted
// Running, and pages translated by the multilingual engine that the engine
// locator hands out.

#include <gtest/gtest.h>

#include <string>

#include "interfaces/webserver.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/registry.h"
#include "testsupport/built_programs.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy {
namespace {

using testing::HasJapanese;
using testing::Response;
using testing::TestHttpServer;

std::string CurrentLanguagePair() {
    std::string pair;
    HTTPProxyTranslationPrefFile().ReadString(kCurrentLanguagePairValue, pair);
    return pair;
}

class TenzoProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        testing::UseOwnPortRange();
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoWebProxy", {"-RegServer"}));
        if (InstallEngine()) {
            ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
            ASSERT_EQ(0,
                      mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libTZTranslationEngineLocator.so")}));
        }
        com::SetLocalServersRunApart(true);
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DodOzuzidevovApp, nullptr, CLSCTX_LOCAL_SERVER,
                                         IID_IHTTPProxyTranslationApp2, proxy_.ReleaseAndGetVoidAddressOf()));
        ASSERT_EQ(S_OK, proxy_->put_Running(1));
        INT port = -1;
        ASSERT_EQ(S_OK, proxy_->get_ServerPort(&port));
        ASSERT_GT(port, 0);
        port_ = static_cast<std::uint16_t>(port);
    }
    void TearDown() override {
        if (proxy_) proxy_->put_Running(0);
        proxy_.Reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }
    virtual bool InstallEngine() const { return true; }

    // The page asked for through the proxy in the path form, after `words`.
    std::string ThroughProxy(const std::string& response, const std::string& words) {
        TestHttpServer server(TestHttpServer::Fixed(response));
        return testing::Exchange(port_, "GET http://127.0.0.1:" + std::to_string(port_) + "/" + words + "127.0.0.1:" +
                                            std::to_string(server.Port()) + "/d/page.html HTTP/1.0\r\n\r\n");
    }

    ComPtr<IHTTPProxyTranslationApp2> proxy_;
    std::uint16_t port_ = 0;
};

TEST_F(TenzoProgramTest, PagesAreTranslatedByTheEngineTheLocatorHandsOut) {
    const std::string page = "<HTML><BODY><P>I see the new books.</P></BODY></HTML>";
    // A selector that names the pair: the engine of that pair, the current pair left alone.
    std::string response =
        ThroughProxy(Response("text/html; charset=iso-8859-1", page), "English_to_Japanese|TranslatePage|");
    EXPECT_EQ(0u, response.find("HTTP/1.0 200 OK\r\n")) << response;
    EXPECT_NE(std::string::npos, response.find("Content-Type: text/html;charset=UTF-8\r\n")) << response;
    EXPECT_TRUE(HasJapanese(testing::Body(response))) << response;
    EXPECT_EQ(std::string::npos, testing::Body(response).find("new books")) << response;
    EXPECT_EQ("", CurrentLanguagePair());

    // No selector: the current pair, empty on a fresh profile, so the default
    // engine, whose pair is then stored.
    response = ThroughProxy(Response("text/html", page), "TranslatePageInterlinear|");
    const std::string body = testing::Body(response);
    EXPECT_TRUE(HasJapanese(body)) << response;
    EXPECT_NE(std::string::npos, body.find("new books")) << "the source stays beside its translation\n" << response;
    EXPECT_EQ("English to Japanese", CurrentLanguagePair());

    // Without a command the page passes unchanged.
    response = ThroughProxy(Response("text/html", page), "English_to_Japanese|");
    EXPECT_EQ(page, testing::Body(response)) << response;
}

TEST_F(TenzoProgramTest, RunningIsCountedAndTheObjectIsOneForAllClients) {
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    LONG running = 0;
    ASSERT_EQ(S_OK, proxy_->get_Running(&running));
    EXPECT_EQ(1, running) << "one put 0 for two puts 1 leaves the proxy on";
    EXPECT_NE("(no connection)", testing::Exchange(port_, "GET http://127.0.0.1:1/ HTTP/1.0\r\n\r\n"));

    // A second client reaches the same object through Running's own interface.
    ComPtr<IHTTPProxyTranslationApp> second;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DodOzuzidevovApp, nullptr, CLSCTX_LOCAL_SERVER,
                                     IID_IHTTPProxyTranslationApp, second.ReleaseAndGetVoidAddressOf()));
    ASSERT_EQ(S_OK, second->get_Running(&running));
    EXPECT_EQ(1, running);
    ASSERT_EQ(S_OK, second->put_Running(0));
    ASSERT_EQ(S_OK, proxy_->get_Running(&running));
    EXPECT_EQ(0, running);
    EXPECT_EQ("(no connection)", testing::Exchange(port_, "GET http://127.0.0.1:1/ HTTP/1.0\r\n\r\n"));
    proxy_.Reset();  // already off
}

class TenzoProgramWithoutEngineTest : public TenzoProgramTest {
protected:
    bool InstallEngine() const override { return false; }
};

TEST_F(TenzoProgramWithoutEngineTest, ATranslatingCommandAnswersTheEngineStartPage) {
    const std::string page = "<HTML><BODY><P>I see the new books.</P></BODY></HTML>";
    for (const char* words : {"TranslatePage|", "English_to_Japanese|TranslatePageInterlinear|", "TranslatePageHAndA|"}) {
        const std::string response = ThroughProxy(Response("text/html", page), words);
        EXPECT_EQ(0u, response.find("HTTP/1.0 500 Internal Server Error\r\n")) << words << "\n" << response;
        EXPECT_NE(std::string::npos, response.find("Failed to start the Translation Engine")) << words;
        EXPECT_EQ(std::string::npos, response.find("new books")) << words;
    }
}

}  // namespace
}  // namespace mv::webproxy
