// Web and mail translation switched through the configuration components'
// stand-ins, with the real proxy programs started over COM in their own
// processes; headless Chromium browses through the web proxy.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/standins/proxy_configure_standin.h"
#include "addinsetup/tests/addin_test_dialogs.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "engine/server/tests/program_test_support.h"
#include "testsupport/temp_dir.h"
#include "examples/applet/applet_reporter.h"
#include "mailproxy/app/tests/loopback_probe.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::addinsetup {
namespace {

using namespace std::chrono_literals;
using namespace mv::addinsetup::testing;
using mv::testing::BuiltProgramPath;

// Asks the condition about every 50 ms until it holds or the limit has run out on the steady
// clock, then asks once more, so that a change during the last sleep still counts. With a limit of
// 0 the loop is skipped and the condition is asked exactly once.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// Each test gets a document wired to the real programs. The document works with members of this
// fixture, and doc_ is declared before them, so by itself it would be destroyed after them;
// TearDown therefore resets it by hand.
class ProxyProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The tests read MEROVANCE_WEBPROXY_FIRST_PORT without a null check, so the range has to
        // be settled before any test body runs or any proxy process is started.
        mv::webproxy::testing::UseOwnPortRange();
        mailPort_ = mv::mail::testing::FreePort(31000);
        mv::mail::ProxyServerPrefs prefs;
        // The port goes into the preferences before the mail proxy is started; the mail test later
        // probes this same number to see whether the proxy listens.
        prefs.WriteInt(mv::mail::kProxyPortValue, static_cast<LONG>(mailPort_));
        // COM finds a local server through its registration, so the three programs register before
        // the document can ask for them. A fatal failure here skips the test body, but TearDown
        // still runs, with doc_ possibly still null.
        ASSERT_EQ(0, mv::testing::RunProgram(BuiltProgramPath("PiloWebProxy"), "-RegServer"));
        ASSERT_EQ(0, mv::testing::RunProgram(BuiltProgramPath("PiloMailProxy"), "/RegServer"));
        ASSERT_EQ(0, mv::testing::RunProgram(BuiltProgramPath("PiloTQConfigure"), "/RegServer"));
        // Set for the whole test process, not for this document; TearDown sets it back so that
        // later tests don't inherit it.
        com::SetLocalServersRunApart(true);
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        doc_ = std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
        doc_->SetDialogs(&dialogs_);
        doc_->SetViewHintHandler([this](int hint) { hints_.push_back(hint); });
        doc_->SetProxyConfigureFactory(ProxyRunningConfigureFactory());
    }
    // The document goes first, while the dialogs and hints it was given still exist and COM is
    // still initialised. CoUninitialize comes last, pairing the CoInitializeEx in SetUp.
    void TearDown() override {
        doc_.reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }

    std::unique_ptr<CPiloAddinSetupDoc> doc_;
    RecordingDialogs dialogs_;
    mv::applet::testing::RecordingReporter reporter_;
    std::vector<int> hints_;
    std::uint16_t mailPort_ = 0;
};

TEST_F(ProxyProgramTest, WebTranslationStartsAndStopsTheWebProxy) {
    ASSERT_EQ(doc_->EnableWebTranslation(), 1);
    EXPECT_TRUE(CPiloAddinSetupDoc::IsInstanceRunning("PiloTQWebProxyServer"));
    EXPECT_EQ(Dword("Software\\Merovance\\PiloWebProxy\\V4", "EnableDHTML"), 1u);
    EXPECT_EQ(Dword("Software\\Merovance\\TenzoRunControl", "WebProxyServer"), 1u);
    EXPECT_EQ(hints_, std::vector<int>{kHintWebOn});
    // Only the bit of value 2, which goes with a running proxy, is compared, so other bits of the
    // state word may be set as well.
    EXPECT_EQ(doc_->GetWebTranslationState() & 2u, 2u);
    EXPECT_TRUE(reporter_.messages.empty()) << (reporter_.messages.empty() ? "" : reporter_.messages[0].text);
    {
        // A page of the test's server through the proxy.
        mv::webproxy::testing::TestHttpServer server(mv::webproxy::testing::TestHttpServer::Fixed(
            "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello"));
        const std::uint16_t proxyPort =
            static_cast<std::uint16_t>(std::stoi(std::getenv("MEROVANCE_WEBPROXY_FIRST_PORT")));
        // The request line carries the whole address, host and port included, as a client writes
        // it to a proxy. The "hello" of the test server can come back only if the proxy fetched
        // the page.
        const std::string answer = mv::webproxy::testing::Exchange(
            proxyPort, "GET http://127.0.0.1:" + std::to_string(server.Port()) + "/page.txt HTTP/1.0\r\n\r\n");
        EXPECT_NE(answer.find("hello"), std::string::npos) << answer;
    }

    ASSERT_EQ(doc_->DisableWebTranslation(), 1);
    // The proxy ends in its own process and in its own time, so its disappearance is polled for up
    // to 15 seconds instead of being checked once.
    EXPECT_TRUE(WaitFor([] { return !CPiloAddinSetupDoc::IsInstanceRunning("PiloTQWebProxyServer"); }, 15s));
    EXPECT_EQ(Dword("Software\\Merovance\\PiloWebProxy\\V4", "EnableDHTML"), 0u);
    EXPECT_EQ(Dword("Software\\Merovance\\TenzoRunControl", "WebProxyServer"), 0u);
    EXPECT_EQ(hints_, (std::vector<int>{kHintWebOn, kHintWebOff}));
}

// The browser as the user has it: headless Chromium pointed at the web proxy
// reaches the test's page while web translation is on, and nothing once it is off.
TEST_F(ProxyProgramTest, ChromiumBrowsesThroughTheSwitchedOnProxy) {
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    // Content-Length must match the body when the page is changed: 22 characters up to the digits,
    // 7 digits and 18 of closing tags make 47.
    mv::webproxy::testing::TestHttpServer server(mv::webproxy::testing::TestHttpServer::Fixed(
        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 47\r\n\r\n"
        "<html><body><p id=\"m\">1234567</p></body></html>"));
    const std::string proxyPort = std::getenv("MEROVANCE_WEBPROXY_FIRST_PORT");
    mv::testing::TempDir profile;
    // Loads the page in a fresh browser process and returns the printed DOM. Chromium goes
    // straight to loopback addresses unless <-loopback> takes that exception away; without it the
    // page would appear even with the proxy off. The quotes keep the shell from reading "<" as a
    // redirection, and timeout ends a hanging browser after 90 seconds.
    const auto browse = [&] {
        return mv::webproxy::testing::Shell(
            "timeout 90 chromium --headless=new --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
            (profile.path() / "profile").string() + " --proxy-server=http://127.0.0.1:" + proxyPort +
            " '--proxy-bypass-list=<-loopback>' --dump-dom 'http://127.0.0.1:" + std::to_string(server.Port()) +
            "/page.html' 2>/dev/null");
    };
    ASSERT_EQ(doc_->EnableWebTranslation(), 1);
    EXPECT_NE(browse().find("1234567"), std::string::npos);
    ASSERT_EQ(doc_->DisableWebTranslation(), 1);
    // The second visit must not start while the proxy is still shutting down, as it could then
    // still deliver the page.
    ASSERT_TRUE(WaitFor([] { return !CPiloAddinSetupDoc::IsInstanceRunning("PiloTQWebProxyServer"); }, 15s));
    // The test's server is still up here, so the page is missing because the way through the proxy
    // is gone.
    EXPECT_EQ(browse().find("1234567"), std::string::npos);
}

TEST_F(ProxyProgramTest, MailTranslationAndATakenPort) {
    ASSERT_EQ(doc_->EnableMailTranslation(), 1);
    EXPECT_TRUE(CPiloAddinSetupDoc::IsInstanceRunning("PiloMailProxy"));
    EXPECT_TRUE(mv::mail::testing::Accepts(mailPort_));
    EXPECT_EQ(Dword("Software\\Merovance\\TenzoRunControl", "Pop3ProxyServer"), 1u);
    // Unlike the web switch, a successful mail switch shows a message: string 20050 for on and
    // 20051 for off.
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20050));
    EXPECT_EQ(hints_, std::vector<int>{kHintMailOn});

    ASSERT_EQ(doc_->DisableMailTranslation(), 1);
    EXPECT_FALSE(mv::mail::testing::Accepts(mailPort_));
    EXPECT_EQ(Dword("Software\\Merovance\\TenzoRunControl", "Pop3ProxyServer"), 0u);
    EXPECT_EQ(reporter_.messages.back().text, LoadAddinString(20051));
    EXPECT_EQ(hints_.back(), kHintMailOff);

    // The port held by another program: the proxy's failure is shown and nothing is switched on.
    net::LoopbackListener held;
    // The port is free for this listener only because mail translation was switched off above.
    held.BindAndListen(mailPort_, mailPort_);
    // Drops the 20050 and 20051 messages of the first half, so that the count of one below is the
    // failure alone.
    reporter_.messages.clear();
    doc_->EnableMailTranslation();
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_FALSE(reporter_.messages[0].text.empty());
    EXPECT_EQ(Dword("Software\\Merovance\\TenzoRunControl", "Pop3ProxyServer"), 0u);
    // kHintMailOff was also the last hint before this attempt, so the check says that no
    // kHintMailOn was left as the final word.
    EXPECT_EQ(hints_.back(), kHintMailOff);
}

}  // namespace
}  // namespace mv::addinsetup
