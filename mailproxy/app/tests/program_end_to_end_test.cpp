// The PiloMailProxy program in its own process over its whole life: a real
// dovecot server and Python's poplib through the proxy it runs after
// "/Startup", and many starts and stops leaving nothing behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/server/tests/program_test_support.h"
#include "interfaces/mailproxy.h"
#include "mailproxy/app/tests/loopback_probe.h"
#include "mailproxy/server/tests/dovecot_server.h"
#include "mailproxy/server/tests/pop3_peers.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "mailproxy/translate/testing/fake_engine.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/com/running_objects.h"
#include "platform/win32/sync.h"

namespace mv::mail {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ProgramPath() { return mv::testing::BuiltProgramPath("PiloMailProxy"); }

std::size_t Entries(const fs::path& folder) {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

// Ends the child: by itself within five seconds, else killed. Its exit
// code, or -1 when it had to be killed.
int EndOf(pid_t child) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(10ms);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

bool MutexSeen() {
    for (int i = 0; i < 500; ++i) {
        if (HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "PiloMailProxy")) {
            CloseHandle(mutex);
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class MailProxyProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        port_ = testing::FreePort(32000);
        ProxyServerPrefs prefs;
        prefs.WriteInt(kProxyPortValue, static_cast<LONG>(port_));
        ASSERT_EQ(0, mv::testing::RunProgram(ProgramPath(), "/RegServer"));
        com::SetLocalServersRunApart(true);
    }
    void TearDown() override {
        proxy_.Reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }

    // Reaches the running program's proxy object and waits (in steps of
    // 10 ms) until no translation runs and translated mails wait.
    void WaitForTranslations(int steps, LONG& waiting) {
        ComPtr<IUnknown> active;
        ASSERT_EQ(S_OK, GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, active->QueryInterface(IID_IPiloMailProxy, proxy_.ReleaseAndGetVoidAddressOf()));
        LONG translating = 1;
        waiting = 0;
        for (int i = 0; i < steps && (translating || !waiting); ++i) {
            ASSERT_EQ(S_OK, proxy_->IsTranslating(&translating));
            ASSERT_EQ(S_OK, proxy_->HaveTranslateMail(&waiting));
            if (translating || !waiting) std::this_thread::sleep_for(10ms);
        }
    }

    std::uint16_t port_ = 0;
    ComPtr<IPiloMailProxy> proxy_;
};

TEST_F(MailProxyProcessTest, AHundredStartsAndStopsLeaveNoThreadOrDescriptor) {
    const pid_t child = mv::testing::StartProgram(ProgramPath(), {"-Embedding"});
    ASSERT_NE(0, child);
    ASSERT_TRUE(MutexSeen());
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ComPiloMailProxy, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloMailProxy,
                                     proxy_.ReleaseAndGetVoidAddressOf()));
    const fs::path process = "/proc/" + std::to_string(child);
    auto cycle = [&] {
        const auto before = std::chrono::steady_clock::now();
        ASSERT_EQ(S_OK, proxy_->put_Running(1));
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
        // A session to take: the connection thread and its sockets come and go too.
        EXPECT_TRUE(testing::Accepts(port_));
        ASSERT_EQ(S_OK, proxy_->put_Running(0));
    };
    // The thread that carried a call may still be on its way out: the
    // counts must come back to what they were after the first cycle (a
    // leak never does).
    const auto settled = [&](const char* what) {
        std::size_t count = Entries(process / what);
        for (int i = 0, same = 0; i < 200 && same < 3; ++i) {
            std::this_thread::sleep_for(20ms);
            const std::size_t now = Entries(process / what);
            same = now == count ? same + 1 : 0;
            count = now;
        }
        return count;
    };
    const auto returnsTo = [&](const char* what, std::size_t expected) {
        std::size_t count = Entries(process / what);
        for (int i = 0; i < 500 && count != expected; ++i) {
            std::this_thread::sleep_for(10ms);
            count = Entries(process / what);
        }
        return count;
    };
    cycle();
    const std::size_t threads = settled("task");
    const std::size_t descriptors = settled("fd");
    for (int i = 0; i < 100 && !HasFatalFailure(); ++i) cycle();
    // Every cycle makes at least the server, translation, session and relay
    // threads, so a leak shows as hundreds; the process's pool of threads
    // carrying incoming calls may have grown by one or two when calls came
    // close together, and keeps them.
    EXPECT_LE(returnsTo("task", threads), threads + 2);
    EXPECT_EQ(descriptors, returnsTo("fd", descriptors));
    EXPECT_FALSE(testing::Accepts(port_));
    proxy_.Reset();
    EXPECT_EQ(0, EndOf(child));
}

// dovecot, the program started with "/Startup", and poplib: the first
// session is relayed unchanged, the next one served with the translations.
TEST_F(MailProxyProcessTest, StartedWithStartupItRelaysThenServesTheTranslatedMails) {
    if (!testing::DovecotServer::Installed()) GTEST_SKIP() << "dovecot-pop3d is installed by tools/setup";
    testing::RegisterFakeEngineLibrary(mv::testing::BuiltProgramPath("libmv_fake_mail_engine.so"));
    testing::DovecotServer dovecot;
    ASSERT_TRUE(dovecot.Start(testing::SampleMails()));
    ProxyServerPrefs prefs;
    prefs.WriteString(kMailServerAddressValue, "127.0.0.1");
    prefs.WriteInt(kMailServerPortValue, static_cast<LONG>(dovecot.Port()));
    MailerRulePrefs rules;
    rules.WriteInt(kMailLimitSizeValue, 1024);

    const pid_t child = mv::testing::StartProgram(ProgramPath(), {"/Startup"});
    ASSERT_NE(0, child);
    bool listening = false;
    for (int i = 0; i < 500 && !(listening = testing::Accepts(port_)); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(listening);

    std::string output;
    EXPECT_TRUE(dovecot.RunPhase("one", port_, "", output)) << output;
    LONG waiting = 0;
    ASSERT_NO_FATAL_FAILURE(WaitForTranslations(1000, waiting));
    ASSERT_EQ(1, waiting);
    EXPECT_TRUE(dovecot.RunPhase("two", port_, "5", output)) << output;
    ASSERT_EQ(S_OK, proxy_->HaveTranslateMail(&waiting));
    EXPECT_EQ(0, waiting);
    EXPECT_TRUE(dovecot.RunPhase("three", port_, "", output)) << output;

    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    proxy_.Reset();
    EXPECT_EQ(0, EndOf(child));
}

// A POP3 server on loopback holding `mails` (CR LF lines, no final dot) for
// any user: enough of the protocol for the proxy and a mail program.
void ServeMails(testing::LineSocket& client, const std::vector<std::string>& mails) {
    const auto number = [&](const std::string& line, std::size_t at) -> std::size_t {
        const std::size_t n = static_cast<std::size_t>(std::atoi(line.c_str() + std::min(at, line.size())));
        return n >= 1 && n <= mails.size() ? n : 0;
    };
    const auto stuffed = [](const std::string& mail) {
        std::string out;
        std::size_t start = 0;
        while (start < mail.size()) {
            const std::size_t end = mail.find("\r\n", start);
            const std::string line = mail.substr(start, end - start);
            out += (line.rfind(".", 0) == 0 ? "." : "") + line + "\r\n";
            if (end == std::string::npos) break;
            start = end + 2;
        }
        return out + ".\r\n";
    };
    std::size_t total = 0;
    for (const std::string& mail : mails) total += mail.size();
    // A real server waits minutes for the next command; on a busy machine the
    // proxy may still be passing the last megabytes of a mail on for longer
    // than ten seconds after they left here.
    client.SetReadDeadline(120000);
    client.SendLine("+OK ready");
    for (;;) {
        const std::string line = client.ReadLine();
        if (line.rfind("<", 0) == 0) return;
        if (line == "QUIT") {
            client.SendLine("+OK bye");
            return;
        }
        if (line == "STAT") {
            client.SendLine("+OK " + std::to_string(mails.size()) + " " + std::to_string(total));
        } else if (line == "LIST" || line == "UIDL") {
            std::string reply = "+OK\r\n";
            for (std::size_t i = 1; i <= mails.size(); ++i)
                reply += std::to_string(i) + " " +
                         (line == "LIST" ? std::to_string(mails[i - 1].size()) : "uid" + std::to_string(i)) + "\r\n";
            client.Send(reply + ".\r\n");
        } else if ((line.rfind("LIST ", 0) == 0 || line.rfind("UIDL ", 0) == 0) && number(line, 5)) {
            const std::size_t n = number(line, 5);
            client.SendLine("+OK " + std::to_string(n) + " " +
                            (line[0] == 'L' ? std::to_string(mails[n - 1].size()) : "uid" + std::to_string(n)));
        } else if (line.rfind("RETR ", 0) == 0 && number(line, 5)) {
            client.Send("+OK\r\n" + stuffed(mails[number(line, 5) - 1]));
        } else if (line.rfind("USER", 0) == 0 || line.rfind("PASS", 0) == 0 || line == "NOOP" || line == "RSET" ||
                   line.rfind("DELE", 0) == 0) {
            client.SendLine("+OK");
        } else {
            client.SendLine("-ERR unknown command");
        }
    }
}

// A session of a mail program: every mail of the box, each reply whole.
// A mail program waits a minute or more for a reply; on a busy machine a
// box of megabytes can keep the proxy quiet for longer than ten seconds.
std::vector<std::string> FetchBox(std::uint16_t port, long* longestSilenceMs = nullptr) {
    testing::LineSocket client = testing::LineSocket::Connect(port);
    client.SetReadDeadline(120000);
    std::vector<std::string> mails;
    if (client.ReadLine().rfind("+OK", 0) != 0) return mails;
    client.SendLine("USER alice");
    client.ReadLine();
    client.SendLine("PASS secret");
    client.ReadLine();
    client.SendLine("STAT");
    const std::string stat = client.ReadLine();
    const int count = stat.rfind("+OK ", 0) == 0 ? std::atoi(stat.c_str() + 4) : 0;
    for (int i = 1; i <= count; ++i) {
        client.SendLine("RETR " + std::to_string(i));
        const std::vector<std::string> lines = client.ReadUntilDot();
        std::string mail;
        for (std::size_t k = 1; k + 1 < lines.size(); ++k) mail += lines[k] + "\r\n";
        mails.push_back(lines.back() == "." ? mail
                                            : "<cut after " + std::to_string(mail.size()) + " bytes: " + lines.front() +
                                                  " ... " + lines.back() + ">");
    }
    client.SendLine("QUIT");
    client.ReadLine();
    if (longestSilenceMs) *longestSilenceMs = client.LongestSilence();
    return mails;
}

// Where two boxes first differ, in a few words: their mails are megabytes,
// too large to print or compare in a failure message.
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    if (expected.size() != actual.size())
        return std::to_string(actual.size()) + " mails, not " + std::to_string(expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        const auto at = std::mismatch(expected[i].begin(), expected[i].end(), actual[i].begin(), actual[i].end());
        const std::size_t offset = static_cast<std::size_t>(at.first - expected[i].begin());
        return "mail " + std::to_string(i + 1) + " of " + std::to_string(actual[i].size()) + " bytes, not " +
               std::to_string(expected[i].size()) + ", differs at " + std::to_string(offset) + ": " +
               actual[i].substr(offset, 120);
    }
    return {};
}

// The program's own server hands out translated mails far larger than the
// sockets' buffers whole, and a Latin-1 HTML part that now needs UTF-8 says
// so in its header, its <meta> and its transfer label, its text intact.
TEST_F(MailProxyProcessTest, LargeTranslatedMailsAndChangedCharsetsAreServedWhole) {
    testing::RegisterFakeEngineLibrary(mv::testing::BuiltProgramPath("libmv_fake_mail_engine.so"));
    std::string large = "From: sender@example.com\r\nSubject: Large report\r\nMessage-ID: <large@example.com>\r\n"
                        "Content-Type: text/plain; charset=us-ascii\r\n\r\n";
    // Paragraphs of a few lines, as a long report has them.
    while (large.size() < 6 * 1024 * 1024)
        large += "The figures for this week are in the table below, as usual.\r\nThe team meets on Monday.\r\n\r\n";
    const std::string html =
        "From: sender@example.com\r\nSubject: Zurich\r\nMessage-ID: <html@example.com>\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        "I visited the old town of Z\xfcrich last week.\r\n--b\r\n"
        "Content-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
        "<html><head><meta charset=\"iso-8859-1\"></head><body>\r\n"
        "<p>I visited the old town of Z\xfcrich last week.</p>\r\n</body></html>\r\n--b--\r\n";
    const std::vector<std::string> box = {large, html};
    testing::ScriptedServer server([&](testing::LineSocket& client) { ServeMails(client, box); });
    ProxyServerPrefs prefs;
    prefs.WriteString(kMailServerAddressValue, "127.0.0.1");
    prefs.WriteInt(kMailServerPortValue, static_cast<LONG>(server.Port()));
    MailerRulePrefs rules;
    rules.WriteInt(kMailLimitSizeValue, 64 * 1024);

    const pid_t child = mv::testing::StartProgram(ProgramPath(), {"/Startup"});
    ASSERT_NE(0, child);
    // A failed assertion leaves no program behind.
    struct Ender {
        pid_t child;
        ~Ender() {
            if (child > 0) EndOf(child);
        }
    } ender{child};
    bool listening = false;
    // A busy machine may take its time to start the program.
    for (int i = 0; i < 3000 && !(listening = testing::Accepts(port_)); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(listening);

    // Relayed as the server has them.
    long silence = 0;
    const std::vector<std::string> relayed = FetchBox(port_, &silence);
    EXPECT_TRUE(relayed == box) << FirstDifference(box, relayed);
    std::printf("relayed: the proxy was silent for at most %ld ms\n", silence);
    LONG waiting = 0;
    ASSERT_NO_FATAL_FAILURE(WaitForTranslations(12000, waiting));
    ASSERT_EQ(1, waiting);

    const std::vector<std::string> served = FetchBox(port_, &silence);
    std::printf("served: the proxy was silent for at most %ld ms\n", silence);
    ASSERT_EQ(2u, served.size()) << (served.empty() ? std::string() : served[0].substr(0, 400));
    const auto has = [](const std::string& mail, const std::string& piece) {
        return mail.find(piece) != std::string::npos;
    };
    const std::string* big = has(served[0], "Large report") ? &served[0] : &served[1];
    const std::string* part = big == &served[0] ? &served[1] : &served[0];
    EXPECT_GT(big->size(), large.size()) << big->substr(0, 600);
    EXPECT_TRUE(has(*big, "The figures for this week are in the table below, as usual.\r\n"));
    // The fake engine's mark of a translation, in the mail's ISO-2022-JP.
    EXPECT_TRUE(has(*big, "|\x1b$BLu\x1b(B The figures")) << big->substr(0, 1200);
    for (const char* piece : {"charset=utf-8", "<meta charset=\"utf-8\">", "Content-Transfer-Encoding: 8bit",
                              "<p>I visited the old town of Z\xc3\xbcrich last week.</p>", "\xe8\xa8\xb3"})
        EXPECT_TRUE(has(*part, piece)) << piece << "\n" << *part;
    EXPECT_FALSE(has(*part, "iso-8859-1")) << *part;

    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    proxy_.Reset();
    ender.child = 0;
    EXPECT_EQ(0, EndOf(child));
}

}  // namespace
}  // namespace mv::mail
