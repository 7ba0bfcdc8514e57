// The web and mail switches through a scripted configuration component that
// holds the proxy's mutex the way the proxy does, and the state words read
// back from the registry and the mutexes.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/tests/addin_test_dialogs.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/com_error_message.h"
#include "platform/win32/sync.h"
#include "platform/win32/kernel_object.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using mv::applet::testing::RecordingReporter;

// EnableDHTML and BrowserType are read under this key; the run flags WebProxyServer and
// Pop3ProxyServer are under the next one. Both keys belong to the current user.
constexpr char kWebKey[] = "Software\\Merovance\\PiloWebProxy\\V4";
constexpr char kRunKey[] = "Software\\Merovance\\TenzoRunControl";

// A proxy seen through its mutex.
struct FakeProxy {
    // Keeps the pointer and not a copy of the text, so the name must outlive the object; the
    // fixture passes string literals.
    explicit FakeProxy(const char* name) : name(name) {}
    ~FakeProxy() { Stop(); }
    // A named mutex exists as long as a handle to it is open, which is what IsInstanceRunning
    // sees. The null check makes a second Start harmless: it would otherwise overwrite the first
    // handle, and Stop could no longer make the name vanish.
    void Start() {
        if (!mutex) mutex = CreateMutexA(nullptr, TRUE, name);
    }
    // Closing the only handle removes the name, so the proxy counts as ended. Clearing the member
    // lets Stop run twice, as it does when a test stops the proxy before the destructor, and lets
    // Start create the mutex anew.
    void Stop() {
        if (mutex) CloseHandle(mutex);
        mutex = nullptr;
    }
    const char* name;
    HANDLE mutex = nullptr;
};

// Plays the configuration component: it notes what it was asked and moves the fake proxy's mutex
// accordingly. The proxy and the list of requests belong to the fixture and are held by reference,
// so they outlast the component.
class ScriptedConfigure final : public ProxyConfigure {
public:
    ScriptedConfigure(FakeProxy& proxy, std::vector<int>& asked, long answer, std::string message, bool startLate)
        : proxy_(proxy), asked_(asked), answer_(answer), message_(std::move(message)), startLate_(startLate) {}
    // The request is noted before the answer is looked at, so refused ones are listed too. A
    // result of 0 means accepted, and only then does the mutex change. With startLate_ the answer
    // is still 0 but the mutex stays as it was, like a proxy that needs time to come up. The call
    // itself succeeds in every case; a failing call is the matter of FailingConfigure.
    HRESULT PutRunning(int on, std::string& message, long& result) override {
        asked_.push_back(on);
        result = answer_;
        message = message_;
        if (answer_ == 0 && !startLate_) {
            if (on) {
                proxy_.Start();
            } else {
                proxy_.Stop();
            }
        }
        return S_OK;
    }
    HRESULT IsNetscapeSelected(long& result) override {
        result = 1;
        return S_OK;
    }

private:
    FakeProxy& proxy_;
    std::vector<int>& asked_;
    long answer_;
    std::string message_;
    bool startLate_;
};

class ProxyRunControlTest : public ::testing::Test {
protected:
    // Tests call this themselves, so they can prepare the registry or a mutex first and can make
    // several documents over the same fake proxies. The handlers capture the fixture, so a
    // document must not outlive its test.
    std::unique_ptr<CPiloAddinSetupDoc> MakeDoc() {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        auto doc = std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
        doc->SetDialogs(&dialogs_);
        doc->SetViewHintHandler([this](int hint) { hints_.push_back(hint); });
        // The script is read when the document asks for a component, not when the document is
        // made. Changes to answer_, message_ or startLate_ count for components created
        // afterwards.
        doc->SetProxyConfigureFactory([this](ProxyKind kind) -> std::unique_ptr<ProxyConfigure> {
            return std::make_unique<ScriptedConfigure>(kind == ProxyKind::kWeb ? web_ : mail_, asked_, answer_,
                                                       message_, startLate_);
        });
        // Starts nothing: the program ID is noted and the launch reported as successful.
        doc->SetComponentLauncher([this](const std::string& progID) {
            launched_.push_back(progID);
            return true;
        });
        return doc;
    }

    // The mutex names have to equal those the document looks for; the tests pass the same names to
    // IsInstanceRunning.
    FakeProxy web_{"PiloTQWebProxyServer"};
    FakeProxy mail_{"PiloMailProxy"};
    RecordingDialogs dialogs_;
    RecordingReporter reporter_;
    std::vector<int> hints_;
    std::vector<int> asked_;
    std::vector<std::string> launched_;
    // With these defaults every request is accepted at once, so a test sets only what should go
    // differently.
    long answer_ = 0;
    std::string message_;
    bool startLate_ = false;
};

TEST_F(ProxyRunControlTest, WebOnAndOffThroughTheComponent) {
    auto doc = MakeDoc();
    EXPECT_EQ(doc->EnableWebTranslation(), 1);
    EXPECT_TRUE(CPiloAddinSetupDoc::IsInstanceRunning("PiloTQWebProxyServer"));
    EXPECT_EQ(Dword(kWebKey, "EnableDHTML"), 1u);
    EXPECT_EQ(Dword(kRunKey, "WebProxyServer"), 1u);
    EXPECT_EQ(hints_, std::vector<int>{kHintWebOn});
    // The word is 130 here: 2 because the proxy's mutex exists, and 128 for the browser mode that
    // uses EnableDHTML.
    EXPECT_EQ(doc->GetWebTranslationState(), 2u | 128u);
    EXPECT_EQ(dialogs_.broughtToFront, 1);

    EXPECT_EQ(doc->DisableWebTranslation(), 1);
    EXPECT_FALSE(CPiloAddinSetupDoc::IsInstanceRunning("PiloTQWebProxyServer"));
    EXPECT_EQ(Dword(kWebKey, "EnableDHTML"), 0u);
    EXPECT_EQ(Dword(kRunKey, "WebProxyServer"), 0u);
    EXPECT_EQ(hints_, (std::vector<int>{kHintWebOn, kHintWebOff}));
    // One request per switch, 1 for on and 0 for off, so neither switch asked twice.
    EXPECT_EQ(asked_, (std::vector<int>{1, 0}));
    EXPECT_TRUE(reporter_.messages.empty());
    EXPECT_TRUE(launched_.empty());
}

TEST_F(ProxyRunControlTest, RefusalsShowTheTextAndOnlyResultOneOpensTheApplet) {
    // The reporter and the launch list belong to the fixture and not to the document, so each
    // round empties them. hints_ keeps growing, which is why only its last entry is compared.
    for (long answer : {2L, 1L}) {
        SCOPED_TRACE(answer);
        answer_ = answer;
        message_ = "port 8080 is taken";
        reporter_.messages.clear();
        launched_.clear();
        auto doc = MakeDoc();
        doc->EnableWebTranslation();
        ASSERT_EQ(reporter_.messages.size(), 1u);
        EXPECT_EQ(reporter_.messages[0].text, "port 8080 is taken");
        EXPECT_EQ(Dword(kWebKey, "EnableDHTML"), 0u);
        // Weaker than the line above on purpose of the types: Dword gives an empty optional for a
        // missing value, and that also differs from 1. The flag may thus be 0 or never written,
        // while EnableDHTML must be present and 0.
        EXPECT_NE(Dword(kRunKey, "WebProxyServer"), 1u);
        EXPECT_EQ(hints_.back(), kHintWebOff);
        EXPECT_EQ(launched_, answer == 1 ? std::vector<std::string>{"PiloTQWebConfigure.Application"}
                                         : std::vector<std::string>{});
    }
}

TEST_F(ProxyRunControlTest, AFailedCallShowsTheFullComFailureText) {
    // A component whose call fails: the system's text of the code and the call's label.
    class FailingConfigure final : public ProxyConfigure {
    public:
        // Leaves message and result untouched, so the document can learn of the failure from the
        // HRESULT alone.
        HRESULT PutRunning(int, std::string&, long&) override { return E_ACCESSDENIED; }
        HRESULT IsNetscapeSelected(long& result) override {
            result = 0;
            return S_OK;
        }
    };
    for (ProxyKind kind : {ProxyKind::kWeb, ProxyKind::kMail}) {
        const bool web = kind == ProxyKind::kWeb;
        SCOPED_TRACE(web);
        reporter_.messages.clear();
        auto doc = MakeDoc();
        // Replaces the scripted factory that MakeDoc has set; it must come before the switch.
        doc->SetProxyConfigureFactory([](ProxyKind) { return std::make_unique<FailingConfigure>(); });
        web ? doc->EnableWebTranslation() : doc->EnableMailTranslation();
        ASSERT_EQ(reporter_.messages.size(), 1u);
        // Two lines are expected, each closed by a newline: the system's text for the code, then
        // the label of the failed call, which differs between web and mail.
        EXPECT_EQ(reporter_.messages[0].text,
                  mv::applet::ComErrorText(E_ACCESSDENIED) + "\n" +
                      (web ? "CTQWebConfigueUtils::PutRunning()" : "CTQPop3ConfigueUtils::PutRunning()") + "\n");
        EXPECT_EQ(reporter_.messages[0].caption, "テンゾ英和！ルリズ翻訳");
        EXPECT_EQ(reporter_.messages[0].style, mv::applet::MB_SYSTEMMODAL | mv::applet::MB_ICONERROR);
        // Refused: nothing stays switched on.
        EXPECT_NE(Dword(kRunKey, web ? "WebProxyServer" : "Pop3ProxyServer"), 1u);
    }
}

TEST_F(ProxyRunControlTest, AnOpenAppletBlocksTheSwitch) {
    // Holding this mutex makes the configuration applet look open; no applet is started.
    HANDLE applet = CreateMutexA(nullptr, TRUE, "PiloTQWebConfigure");
    auto doc = MakeDoc();
    doc->EnableWebTranslation();
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20029));
    // The applet is looked for before the component is asked, so no request arrives.
    EXPECT_TRUE(asked_.empty());
    // Empty, not 0: the blocked switch leaves the value unwritten, whereas a refusal by the
    // component ends with 0 in the registry.
    EXPECT_EQ(Dword(kWebKey, "EnableDHTML"), std::nullopt);
    EXPECT_EQ(hints_, std::vector<int>{kHintWebOff});
    CloseHandle(applet);
}

TEST_F(ProxyRunControlTest, MailOnTellsAboutTheMailProgramAndOffWithoutProxyAsksNothing) {
    auto doc = MakeDoc();
    // No PiloMailProxy mutex exists yet, so there is nothing to switch off and the component is
    // left alone.
    doc->DisableMailTranslation();
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(hints_, std::vector<int>{kHintMailOn});

    doc->EnableMailTranslation();
    EXPECT_TRUE(CPiloAddinSetupDoc::IsInstanceRunning("PiloMailProxy"));
    EXPECT_EQ(Dword(kRunKey, "Pop3ProxyServer"), 1u);
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20050));
    EXPECT_EQ(hints_.back(), kHintMailOn);
    // Only the running bit is compared, as the other bits of the mail state are not the subject
    // here.
    EXPECT_EQ(doc->GetMailTranslationState() & 2u, 2u);
}

TEST_F(ProxyRunControlTest, RemoveAllAsksBothProxiesOffWithoutABox) {
    auto doc = MakeDoc();
    doc->EnableWebTranslation();
    doc->EnableMailTranslation();
    // Switching on left two requests of 1 and the mail message 20050. Both lists are emptied so
    // that what follows comes from RemoveAll alone.
    reporter_.messages.clear();
    asked_.clear();
    EXPECT_EQ(doc->RemoveAll(0, 1, 1), 1);
    // One request of 0 for each proxy. Their mutexes are gone afterwards, and the box that a
    // single mail switch shows stays away.
    EXPECT_EQ(asked_, (std::vector<int>{0, 0}));
    EXPECT_FALSE(CPiloAddinSetupDoc::IsInstanceRunning("PiloTQWebProxyServer"));
    EXPECT_FALSE(CPiloAddinSetupDoc::IsInstanceRunning("PiloMailProxy"));
    EXPECT_EQ(Dword(kRunKey, "WebProxyServer"), 0u);
    EXPECT_EQ(Dword(kRunKey, "Pop3ProxyServer"), 0u);
    EXPECT_TRUE(reporter_.messages.empty());
}

// The blocks share one registry and the same fake proxies, so their order matters: each starts
// from the values the one before left. Every block makes a new document, which has not switched or
// seen anything yet.
TEST_F(ProxyRunControlTest, StateWords) {
    {
        SCOPED_TRACE("EnableDHTML missing in the browser's mode");
        auto doc = MakeDoc();
        EXPECT_EQ(doc->GetWebTranslationState() & 128u, 128u);
        // Reading the state also writes: the missing value is now present as 0.
        EXPECT_EQ(Dword(kWebKey, "EnableDHTML"), 0u);
    }
    {
        SCOPED_TRACE("a slow proxy start is not undone");
        startLate_ = true;
        auto doc = MakeDoc();
        doc->EnableWebTranslation();
        // Read repeatedly because each read may correct the registry. The word stays 128, without
        // the running bit, and both on-values must survive as long as the document has switched
        // the proxy on and not yet seen it run.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(doc->GetWebTranslationState(), 128u);
            EXPECT_EQ(Dword(kWebKey, "EnableDHTML"), 1u);
            EXPECT_EQ(Dword(kRunKey, "WebProxyServer"), 1u);
        }
        web_.Start();
        EXPECT_EQ(doc->GetWebTranslationState(), 2u | 128u);
        SCOPED_TRACE("a proxy killed after running is reset at the next read");
        web_.Stop();
        // The mutex is missing just as in the loop above, but this document has seen the proxy run
        // in between. That turns the same situation from a slow start into a stopped proxy, and
        // both values go to 0.
        EXPECT_EQ(doc->GetWebTranslationState(), 128u);
        EXPECT_EQ(Dword(kWebKey, "EnableDHTML"), 0u);
        EXPECT_EQ(Dword(kRunKey, "WebProxyServer"), 0u);
        // The last block expects the running bit right after switching on, so the component has to
        // start the proxy at once again.
        startLate_ = false;
    }
    {
        SCOPED_TRACE("an on-value this process did not switch is reset");
        // Written past the document, as if left by an earlier process. The new document has no
        // start of its own to wait for, so its first read clears the value.
        mv::applet::testing::WriteDword(HKEY_CURRENT_USER, kWebKey, "EnableDHTML", 1);
        auto doc = MakeDoc();
        EXPECT_EQ(doc->GetWebTranslationState(), 128u);
        EXPECT_EQ(Dword(kWebKey, "EnableDHTML"), 0u);
    }
    {
        SCOPED_TRACE("the second browser's mode never touches EnableDHTML");
        mv::applet::testing::WriteString(HKEY_CURRENT_USER, kWebKey, "BrowserType", "NC6");
        // Switching writes 1 or 0, so a 7 that is still there proves that nothing wrote the value.
        mv::applet::testing::WriteDword(HKEY_CURRENT_USER, kWebKey, "EnableDHTML", 7);
        auto doc = MakeDoc();
        // With BrowserType NC6 the bit 128 is absent, while the run flag and the running bit below
        // work as in the other mode.
        EXPECT_EQ(doc->GetWebTranslationState() & 128u, 0u);
        doc->EnableWebTranslation();
        EXPECT_EQ(Dword(kWebKey, "EnableDHTML"), 7u);
        EXPECT_EQ(Dword(kRunKey, "WebProxyServer"), 1u);
        EXPECT_EQ(doc->GetWebTranslationState() & 2u, 2u);
    }
}

}  // namespace
}  // namespace mv::addinsetup
