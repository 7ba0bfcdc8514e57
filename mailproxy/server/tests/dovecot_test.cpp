// The proxy between Python's poplib and a real dovecot POP3 server set up
// in the test's folder, with the engine stand-in for translation.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
        ASSERT_TRUE(dovecot.Start(Mails()));
        ProxyServerPrefs prefs;
        prefs.WriteInt(kProxyPortValue, static_cast<LONG>(proxyPort));
        prefs.WriteString(kMailServerAddressValue, "127.0.0.1");
        prefs.WriteInt(kMailServerPortValue, static_cast<LONG>(dovecot.Port()));
        MailerRulePrefs rules;
        rules.WriteInt(kMailLimitSizeValue, 1024);
        proxy = std::make_unique<Pop3ServerThread>();
        for (int i = 0; i < 500 && !proxy->Listening(); ++i) std::this_thread::sleep_for(10ms);
    }
    virtual std::vector<std::string> Mails() const { return testing::SampleMails(); }
    void TearDown() override {
        if (proxy) proxy->Stop();
        proxy.reset();
        engine.reset();
        CoUninitialize();
    }

    void Phase(const std::string& phase, const std::string& extra = "") {
        std::string output;
        EXPECT_TRUE(dovecot.RunPhase(phase, proxyPort, extra, output)) << phase << ": " << output;
        RecordProperty(phase, output);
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

// Answers stay with their commands however the blanks fall.
TEST_F(DovecotTest, BlanksInCommandsKeepTheSessionInStep) {
    ASSERT_TRUE(proxy && proxy->Listening());
    Phase("blanks");
}

// Two polls before the translations are done, then a served session that
// drops: every translation reaches the mail program, each once.
TEST_F(DovecotTest, EachTranslationDeliveredOnce) {
    ASSERT_TRUE(proxy && proxy->Listening());
    engine.reset();  // held back until the mail program has polled again
    Phase("one");
    Phase("one");
    engine = std::make_unique<testing::FakeEngineInstallation>();
    Phase("one");
    for (int i = 0; i < 1000 && (proxy->IsTranslating() || !proxy->HaveTranslateMail()); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(proxy->HaveTranslateMail());
    Phase("dropped", "5");
    EXPECT_FALSE(proxy->HaveTranslateMail());
}

TEST_F(DovecotTest, UnreachableServerAnswersTheMailProgram) {
    ASSERT_TRUE(proxy && proxy->Listening());
    ProxyServerPrefs prefs;
    prefs.WriteInt(kMailServerPortValue, static_cast<LONG>(testing::FreePort()));
    Phase("unreachable");
}

// A mail of `megabytes` with a base64 attachment, lines of 76 characters.
std::string LargeMail(int number, std::size_t megabytes) {
    std::string mail = "Message-ID: <large" + std::to_string(number) +
                       "@example.com>\r\nFrom: carol@example.com\r\nSubject: Photos\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                       "Content-Type: text/plain; charset=us-ascii\r\n\r\nThe photos are attached.\r\n--b\r\n"
                       "Content-Type: application/octet-stream; name=\"photos.bin\"\r\n"
                       "Content-Transfer-Encoding: base64\r\n\r\n";
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned state = 12345u + static_cast<unsigned>(number);
    std::string line(76, 'A');
    while (mail.size() < megabytes * 1024 * 1024) {
        for (char& c : line) {
            state = state * 1103515245u + 12345u;
            c = kAlphabet[(state >> 16) & 63];
        }
        mail.append(line).append("\r\n");
    }
    return mail + "--b--\r\n";
}

// Mails far larger than the sockets' buffers: the relay waits for room
// towards the mail program, never for the mail program to speak.
class LargeMailTest : public DovecotTest {
protected:
    std::vector<std::string> Mails() const override { return {LargeMail(1, 8), LargeMail(2, 20)}; }
};

TEST_F(LargeMailTest, PoplibAndFetchmailGetEveryByte) {
    ASSERT_TRUE(proxy && proxy->Listening());
    Phase("large");
    if (!std::filesystem::exists("/usr/bin/fetchmail")) GTEST_SKIP() << "fetchmail is installed by tools/setup";
    Phase("fetchmail-large");
}

}  // namespace
}  // namespace mv::mail
