/*
 * Drives Tenzo2000Engine against a fake COM engine. FakeEngine() is the shared state on both sides
 * of a call: a test scripts the answer or a failure there, and reads back which sources arrived,
 * how many engines were made or are alive, and the HTML mode at each call. The usual order is
 * Install, Open, Translate; Translate returns the length of the translation in bytes or one of the
 * engine's named error codes, while Open reports a COM failure by throwing its HRESULT.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mailproxy/translate/tenzo2000_engine.h"
#include "mailproxy/translate/testing/fake_engine.h"
#include "platform/com/apartment.h"

namespace mv::mail {
namespace {

using testing::FakeEngine;
using testing::FakeEngineInstallation;

// The engine is constructed with the fixture, before SetUp initialises COM, and is opened only by
// the tests. TearDown resets it by hand because the members are destroyed after TearDown, when
// CoUninitialize has already run and COM pointers may no longer be released.
class Tenzo2000EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override {
        engine.reset();
        installation.reset();
        CoUninitialize();
    }
    // Kept out of SetUp so that a test can run with no engine registered, or act on the closed
    // engine first.
    void Install() { installation = std::make_unique<FakeEngineInstallation>(); }

    std::unique_ptr<FakeEngineInstallation> installation;
    std::unique_ptr<Tenzo2000Engine> engine = std::make_unique<Tenzo2000Engine>();
};

// The fake answers with a text of `length` ASCII letters.
void AnswerWithLength(std::size_t length) {
    // The length is captured by value because the lambda is stored and called after this function
    // has returned.
    FakeEngine().translate = [length](const std::u16string&, std::u16string& out) {
        out.assign(length, u'x');
        return S_OK;
    };
}

TEST_F(Tenzo2000EngineTest, SourceAndTranslationLimits) {
    Install();
    ASSERT_TRUE(engine->Open());
    // The limit counts differently on each side. A source may fill all 16 bytes, but a translation
    // may have 15 at most, since the output buffer of 16 must also hold the terminating null.
    constexpr unsigned kLimit = 16;
    std::vector<char> output(kLimit, '#');

    AnswerWithLength(kLimit - 1);
    const std::string exact(kLimit, 'a');
    EXPECT_EQ(static_cast<int>(kLimit - 1), engine->Translate(exact.c_str(), kLimit, output.data()));
    EXPECT_EQ(std::string(kLimit - 1, 'x'), std::string(output.data()));
    ASSERT_EQ(1u, FakeEngine().sources.size());

    const std::string over(kLimit + 1, 'a');
    EXPECT_EQ(Tenzo2000Engine::kSourceTooLong, engine->Translate(over.c_str(), kLimit, output.data()));
    EXPECT_EQ(1u, FakeEngine().sources.size()) << "no engine call for a source over the limit";

    AnswerWithLength(kLimit);
    // Filled afresh because the successful call above wrote into the buffer; any byte written by
    // the refused call would now show.
    std::fill(output.begin(), output.end(), '#');
    EXPECT_EQ(Tenzo2000Engine::kTranslationTooLong, engine->Translate("a", kLimit, output.data()));
    EXPECT_EQ(std::string(kLimit, '#'), std::string(output.begin(), output.end())) << "output untouched";

    EXPECT_EQ(Tenzo2000Engine::kMissingArgument, engine->Translate(nullptr, kLimit, output.data()));
    EXPECT_EQ(Tenzo2000Engine::kMissingArgument, engine->Translate("a", kLimit, nullptr));
}

// Texts cross in the ANSI code page, UTF-8: Japanese and what Shift_JIS
// lacks both arrive and come back whole.
TEST_F(Tenzo2000EngineTest, TextsCrossAsUtf8) {
    Install();
    ASSERT_TRUE(engine->Open());
    FakeEngine().translate = [](const std::u16string& in, std::u16string& out) {
        out = in + u"です";
        return S_OK;
    };
    std::vector<char> output(64);
    const std::string source = "本 book caf\u00E9 \U0001F600";
    const int length = engine->Translate(source.c_str(), 64, output.data());
    ASSERT_GT(length, 0);
    EXPECT_EQ(u"本 book caf\u00E9 \U0001F600", FakeEngine().sources.at(0));
    // The length counts UTF-8 bytes without the terminator: 19 for the source and 6 for the two
    // added characters give 25, where UTF-16 would count 16 units.
    EXPECT_EQ(source + "です", std::string(output.data(), static_cast<std::size_t>(length)));
}

TEST_F(Tenzo2000EngineTest, NotOpenFailedCallAndReopening) {
    Install();
    std::vector<char> output(64);
    EXPECT_EQ(Tenzo2000Engine::kNotOpen, engine->Translate("a", 64, output.data()));
    ASSERT_TRUE(engine->Open());
    ASSERT_TRUE(engine->Open());
    EXPECT_EQ(1, FakeEngine().enginesMade) << "a second Open makes nothing";
    EXPECT_EQ(1, FakeEngine().componentsMade);

    FakeEngine().translate = [](const std::u16string&, std::u16string&) { return E_FAIL; };
    EXPECT_EQ(Tenzo2000Engine::kEngineFailed, engine->Translate("a", 64, output.data()));

    engine->Close();
    EXPECT_EQ(0, FakeEngine().enginesAlive);
    EXPECT_EQ(Tenzo2000Engine::kNotOpen, engine->Translate("a", 64, output.data()));
}

// An engine whose process ended answers RPC_E_DISCONNECTED: a fresh one,
// given the same preferences (the HTML mode too), takes the text over; when
// none can be made the engine counts as closed.
TEST_F(Tenzo2000EngineTest, EngineWhoseProcessEndedIsReplacedOnce) {
    Install();
    ASSERT_TRUE(engine->Open());
    engine->SetHTMLMode(true);
    int calls = 0;
    // Only the first call fails, so the same Translate call must send the text a second time, to
    // the new engine. The counter is captured by reference, and the lambda is replaced below
    // before it goes out of scope.
    FakeEngine().translate = [&calls](const std::u16string& in, std::u16string& out) {
        if (++calls == 1) return RPC_E_DISCONNECTED;
        out = in + u"訳";
        return S_OK;
    };
    std::vector<char> output(64);
    // One byte for a and three for the added character in UTF-8.
    ASSERT_EQ(4, engine->Translate("a", 64, output.data()));
    EXPECT_EQ("a訳", std::string(output.data()));
    EXPECT_EQ(2, FakeEngine().enginesMade);
    EXPECT_EQ(1, FakeEngine().enginesAlive) << "the dead engine's proxy is let go";
    EXPECT_EQ(u"1", FakeEngine().htmlAtCall.back());

    FakeEngine().translate = [](const std::u16string&, std::u16string&) { return RPC_E_DISCONNECTED; };
    EXPECT_EQ(Tenzo2000Engine::kEngineFailed, engine->Translate("a", 64, output.data()))
        << "a replacement that fails too is not replaced again";
    // Two engines existed before this call, so exactly one replacement was tried.
    EXPECT_EQ(3, FakeEngine().enginesMade);

    installation.reset();
    EXPECT_EQ(Tenzo2000Engine::kNotOpen, engine->Translate("a", 64, output.data()));
    EXPECT_FALSE(engine->IsOpen());
}

TEST_F(Tenzo2000EngineTest, FailingPreferencesComponentReleasesTheEngine) {
    Install();
    FakeEngine().createPreferencesComponent = REGDB_E_CLASSNOTREG;
    // Written out instead of EXPECT_THROW because the value of the HRESULT is checked, not only
    // its type.
    try {
        engine->Open();
        FAIL() << "Open succeeded";
    } catch (HRESULT failure) {
        EXPECT_EQ(REGDB_E_CLASSNOTREG, failure);
    }
    EXPECT_EQ(1, FakeEngine().enginesMade);
    EXPECT_EQ(0, FakeEngine().enginesAlive) << "the engine it made is released";
    EXPECT_FALSE(engine->IsOpen());

    FakeEngine().createPreferencesComponent = S_OK;
    // Now the component can be created but does not hand out its preferences, a later step of Open
    // that must release the engine just the same.
    FakeEngine().getPreferences = E_ACCESSDENIED;
    EXPECT_THROW(engine->Open(), HRESULT);
    EXPECT_EQ(0, FakeEngine().enginesAlive);
}

TEST_F(Tenzo2000EngineTest, NoEngineRegisteredThrows) {
    EXPECT_THROW(engine->Open(), HRESULT);
    EXPECT_FALSE(engine->IsOpen());
}

TEST_F(Tenzo2000EngineTest, HtmlModeReachesTheEngineAndNeverThrows) {
    engine->SetHTMLMode(true);  // closed: nothing happens
    Install();
    ASSERT_TRUE(engine->Open());
    std::vector<char> output(64);
    engine->SetHTMLMode(true);
    engine->Translate("<p>a</p>", 64, output.data());
    engine->SetHTMLMode(false);
    engine->Translate("a", 64, output.data());
    // One entry for each Translate call, so this shows the mode the engine really had when the
    // text arrived.
    EXPECT_EQ((std::vector<std::u16string>{u"1", u"0"}), FakeEngine().htmlAtCall);

    // The same failure makes Open throw, but SetHTMLMode swallows it, and the 0 set before stays
    // in force.
    FakeEngine().getPreferences = E_FAIL;
    EXPECT_NO_THROW(engine->SetHTMLMode(true));
    engine->Translate("a", 64, output.data());
    EXPECT_EQ(u"0", FakeEngine().htmlAtCall.back()) << "the engine keeps its mode";
}

}  // namespace
}  // namespace mv::mail
