// The proxy between Python's poplib and a real dovecot POP3 server set up
// in the test's folder, with the engine stand-in for translation.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "mailproxy/server/pop3_server_thread.h"
#include "mailproxy/server/tests/dovecot_server.h"
#include "mailproxy/server/tests/pop3_peers.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "mailproxy/translate/testing/fake_engine.h"
#include "platform/com/apartment.h"

namespace mv::mail {
namespace {

using namespace std::chrono_literals;

class DovecotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::DovecotServer::Installed()) {
            GTEST_SKIP() << "dovecot-pop3d is installed by tools/setup";
        }
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        engine = std::make_unique<testing::FakeEngineInstallation>();
        ASSERT_TRUE(dovecot.Start(testing::SampleMails()));
        ProxyServerPrefs prefs;
        prefs.WriteInt(kProxyPortValue, static_cast<LONG>(proxyPort));
        prefs.WriteString(kMailServerAddressValue, "127.0.0.1");
        prefs.WriteInt(kMailServerPortValue, static_cast<LONG>(dovecot.Port()));
        MailerRulePrefs rules;
        rules.WriteInt(kMailLimitSizeValue, 1024);
        proxy = std::make_unique<Pop3ServerThread>();
        for (int i = 0; i < 500 && !proxy->Listening(); ++i) std::this_thread::sleep_for(10ms);
    }
    void TearDown() override {
        if (proxy) proxy->Stop();
        proxy.reset();
        engine.reset();
        CoUninitialize();
    }

    void Phase(const std::string& phase, const std::string& extra = "") {
        std::string output;
        EXPECT_TRUE(dovecot.RunPhase(phase, proxyPort, extra, output)) << phase << ": " << output;
    }

    testing::DovecotServer dovecot;
    unsigned proxyPort = testing::FreePort();
    std::unique_ptr<testing::FakeEngineInstallation> engine;
    std::unique_ptr<Pop3ServerThread> proxy;
};

TEST_F(DovecotTest, RelayedThenTranslatedThenRelayedAgain) {
    ASSERT_TRUE(proxy && proxy->Listening());
    Phase("one");
    for (int i = 0; i < 1000 && (proxy->IsTranslating() || !proxy->HaveTranslateMail()); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(proxy->HaveTranslateMail());
    Phase("other");
    Phase("two", "5");  // every mail but the Shift_JIS one
    Phase("three");
}

// The same with a real mail program.
TEST_F(DovecotTest, FetchmailGetsTheRelayedMailsThenTheTranslatedOnes) {
    if (!std::filesystem::exists("/usr/bin/fetchmail")) GTEST_SKIP() << "fetchmail is installed by tools/setup";
    ASSERT_TRUE(proxy && proxy->Listening());
    Phase("originals");
    Phase("fetchmail-one");
    for (int i = 0; i < 1000 && (proxy->IsTranslating() || !proxy->HaveTranslateMail()); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(proxy->HaveTranslateMail());
    Phase("fetchmail-two", "5");
    EXPECT_FALSE(proxy->HaveTranslateMail());
    Phase("three");
}

}  // namespace
}  // namespace mv::mail
