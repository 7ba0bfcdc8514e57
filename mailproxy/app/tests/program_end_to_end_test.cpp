// The PiloMailProxy program in its own process over its whole life: a real
// dovecot server and Python's poplib through the proxy it runs after
// "/Startup", and many starts and stops leaving nothing behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/server/tests/program_test_support.h"
#include "interfaces/mailproxy.h"
#include "mailproxy/app/tests/loopback_probe.h"
#include "mailproxy/server/tests/dovecot_server.h"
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
    ComPtr<IUnknown> active;
    ASSERT_EQ(S_OK, GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, active->QueryInterface(IID_IPiloMailProxy, proxy_.ReleaseAndGetVoidAddressOf()));
    active.Reset();
    LONG translating = 1;
    LONG waiting = 0;
    for (int i = 0; i < 1000 && (translating || !waiting); ++i) {
        ASSERT_EQ(S_OK, proxy_->IsTranslating(&translating));
        ASSERT_EQ(S_OK, proxy_->HaveTranslateMail(&waiting));
        if (translating || !waiting) std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(1, waiting);
    EXPECT_TRUE(dovecot.RunPhase("two", port_, "5", output)) << output;
    ASSERT_EQ(S_OK, proxy_->HaveTranslateMail(&waiting));
    EXPECT_EQ(0, waiting);
    EXPECT_TRUE(dovecot.RunPhase("three", port_, "", output)) << output;

    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    proxy_.Reset();
    EXPECT_EQ(0, EndOf(child));
}

}  // namespace
}  // namespace mv::mail
