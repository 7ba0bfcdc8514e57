// TenzoWebProxy in headless Chromium, with the multilingual engine through
// the engine locator: a page passed through carries the command window's
// script in its DOM, the command page shows its buttons and images, and
// each translating display shows the translation. Screenshots go to the
// build's screenshots folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "interfaces/webserver.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/net/socket_io.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy {
namespace {

using testing::HasJapanese;
using testing::Response;
using testing::TestHttpServer;

// Runs the installed Chromium against a proxy started for the test and judges the pages by the DOM
// that the browser dumps. SetUp registers the programs, activates the proxy through COM and learns
// its port; Chromium() turns that port into a command line, which Dom() and Screenshot() complete
// and run in a shell. The test serves one small page from a local server and asks for it plainly,
// as a command page and in three translating displays. Registration must come before activation,
// and the proxy must be running before its port is asked for.
class TenzoChromiumTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping ends SetUp here, and the test body does not run.
        if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        testing::UseOwnPortRange();
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoWebProxy", {"-RegServer"}));
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libTZTranslationEngineLocator.so")}));
        // Set before the activation it is meant for, and put back in TearDown so that later tests
        // do not inherit it.
        com::SetLocalServersRunApart(true);
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DodOzuzidevovApp, nullptr, CLSCTX_LOCAL_SERVER,
                                         IID_IHTTPProxyTranslationApp2, proxy_.ReleaseAndGetVoidAddressOf()));
        ASSERT_EQ(S_OK, proxy_->put_Running(1));
        INT port = -1;
        ASSERT_EQ(S_OK, proxy_->get_ServerPort(&port));
        port_ = static_cast<std::uint16_t>(port);
        // The environment variable wins over the build folder compiled into the test, so the
        // screenshots can be sent elsewhere without a rebuild.
        const char* build = std::getenv("MV_BINARY_DIR");
        shots_ = std::filesystem::path(build ? build : MV_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(shots_);
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped early, so the pointer may still be null.
        if (proxy_) proxy_->put_Running(0);
        // The interface has to be released while COM is still initialized on this thread, hence
        // before CoUninitialize.
        proxy_.Reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }

    std::string Chromium(const std::string& name) const {
        // Chromium normally goes round the proxy for loopback addresses; <-loopback> takes that
        // exception away, and without it the test server's pages would be fetched directly. The
        // quotes keep the shell from reading the angle brackets as redirections. A profile folder
        // per name keeps one run's cache and state out of the next.
        return "timeout 90 chromium --headless=new --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
               (profile_.path() / name).string() + " --proxy-server=http://127.0.0.1:" + std::to_string(port_) +
               " '--proxy-bypass-list=<-loopback>' ";
    }
    std::string Dom(const std::string& name, const std::string& url) const {
        // The virtual time budget lets the page's scripts and timers run before the DOM is dumped.
        // The URL is quoted because its commands contain the shell's pipe character.
        return testing::Shell(Chromium(name) + "--virtual-time-budget=10000 --dump-dom '" + url + "' 2>/dev/null");
    }
    void Screenshot(const std::string& name, const std::string& url) const {
        const std::filesystem::path shot = shots_ / ("tenzowebproxy_" + name + ".png");
        // An image left by an earlier run would satisfy the existence check below, so it goes
        // first.
        std::filesystem::remove(shot);
        testing::Shell(Chromium(name + "_shot") + "--window-size=800,600 --screenshot=" + shot.string() + " '" + url +
                       "' 2>/dev/null");
        EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
    }
    std::string ProxyAddress() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    ComPtr<IHTTPProxyTranslationApp2> proxy_;
    std::uint16_t port_ = 0;
    mv::testing::TempDir profile_;
    std::filesystem::path shots_;
};

TEST_F(TenzoChromiumTest, PagesCarryTheCommandWindowAndTheDisplaysShowTheTranslation) {
    const std::string page = "<HTML><HEAD><TITLE>Good morning</TITLE></HEAD><BODY><H1>Welcome</H1>"
                             "<P>I see the new books.</P><P>The house is big.</P></BODY></HTML>";
    // The spaces around the path match a request line that names exactly this path; other
    // requests, such as one for an icon, get no page. The handler refers to `page`, which is
    // declared earlier and so outlives the server.
    TestHttpServer server([&](const std::string& request, int socket) {
        if (request.find(" /d/page.html ") != std::string::npos) net::SendAll(socket, Response("text/html", page));
    });
    const std::string address = "127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html";

    // Passed through: the page as it is, with the script that opens the command window.
    std::string dom = Dom("plain", "http://" + address);
    EXPECT_NE(std::string::npos, dom.find("I see the new books.")) << dom;
    EXPECT_NE(std::string::npos, dom.find("window.open(\"" + ProxyAddress() + "mvcmd|" + address + "\"")) << dom;
    Screenshot("passed_through", "http://" + address);

    // The command page: the commands for the page's address and their images.
    const std::string command = ProxyAddress() + "mvcmd|" + address;
    dom = Dom("command", command);
    EXPECT_NE(std::string::npos, dom.find("OpenURLInOpenerWindow")) << dom;
    EXPECT_NE(std::string::npos, dom.find("TranslatePage|" + address)) << dom;
    EXPECT_NE(std::string::npos, dom.find("kOptions.gif")) << dom;
    Screenshot("command_page", command);

    // keepsSource tells whether the English heading "Welcome" must still be in the DOM beside the
    // Japanese. The last row also names a language pair in front of its command.
    struct Display {
        const char* name;
        const char* command;
        bool keepsSource;
    } displays[] = {{"translated", "TranslatePage|", false},
                    {"interlinear", "TranslatePageInterlinear|", true},
                    {"headers_and_anchors", "English_to_Japanese|TranslatePageHAndA|", true}};
    for (const Display& display : displays) {
        const std::string url = ProxyAddress() + display.command + address;
        dom = Dom(display.name, url);
        EXPECT_TRUE(HasJapanese(dom)) << display.name << ": " << dom;
        // Comparing the two booleans checks both directions: the source must be gone from the
        // plain translation and present in the other two.
        EXPECT_EQ(display.keepsSource, dom.find("Welcome") != std::string::npos) << display.name << ": " << dom;
        EXPECT_NE(std::string::npos, dom.find("mvcmd|")) << display.name << ": the command window\n" << dom;
        Screenshot(display.name, url);
    }
}

}  // namespace
}  // namespace mv::webproxy
