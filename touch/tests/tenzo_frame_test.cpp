// The touch window's engine client: the callback objects, runs and
// sentence-end searches with a scripted engine, the Japanese-to-English
// stand-in and the real engine.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "examples/applet/tests/applet_test_support.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "testsupport/built_programs.h"
#include "touch/tenzo_frame.h"
#include "touch/tests/touch_test_engines.h"

namespace mv::touch {
namespace {

using testing::EngineScript;
using testing::ScriptedEngineRegistration;
using testing::WordEntryArrays;

std::string Sjis(std::u16string_view text) { return ToNarrow(text, CP_SJIS); }

// Makes the frame's two protected hooks visible to a test. The records are not cleared between
// runs, so a second run adds to those of the first.
class RecordingFrame final : public TenzoFrame {
public:
    std::vector<std::pair<std::u16string, std::u16string>> sentences;
    int ended = 0;

protected:
    void OnTranslationEnded() override { ++ended; }
    void OnSentence(const std::u16string& source, const std::u16string& translation) override {
        sentences.emplace_back(source, translation);
    }
};

class TenzoFrameTest : public testing::TouchQtTest {
protected:
    // No engine is scripted here: a test chooses one through Script, or goes without.
    void SetUp() override {
        TouchQtTest::SetUp();
        frame = std::make_unique<RecordingFrame>();
    }
    void TearDown() override {
        // The frame goes before the registration, so the scripted engine stays registered for as
        // long as the frame exists.
        frame.reset();
        registration_.reset();
        TouchQtTest::TearDown();
    }

    void Script(const char* engineProgId, const char* preferencesProgId) {
        // The script is shared with the test, which can change it between runs and read its
        // counters afterwards.
        registration_ = std::make_unique<ScriptedEngineRegistration>(script, engineProgId, preferencesProgId);
    }
    void ScriptEngine0() { Script("PiloEngine.TranslationEngine", "PiloEJTransPref.EJPreferences"); }

    // Serves events until the run has ended.
    bool WaitForEnd(int ms = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (frame->IsRunning() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        // False means the time ran out with the run still going; the events served above are what
        // bring the end in.
        return !frame->IsRunning();
    }

    std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>();
    applet::testing::RecordingReporter reporter;
    std::unique_ptr<RecordingFrame> frame;

private:
    std::unique_ptr<ScriptedEngineRegistration> registration_;
};

TEST_F(TenzoFrameTest, TheSourceHandsEverythingOverOnce) {
    CTenzoSource* source = frame->SourceObject();
    source->SetText(u"See the dog.");
    Bstr first, second;
    ASSERT_EQ(S_OK, source->ReadCharacters(first.ReleaseAndGetAddressOf()));
    // The text is handed over whole and then dropped; a further read succeeds with an empty
    // string.
    ASSERT_EQ(S_OK, source->ReadCharacters(second.ReleaseAndGetAddressOf()));
    EXPECT_EQ(first.View(), u"See the dog.");
    EXPECT_TRUE(second.Empty());
    EXPECT_EQ(STG_E_INVALIDPOINTER, source->ReadCharacters(nullptr));
    FLOAT frequency = 0;
    ASSERT_EQ(S_OK, frame->ProgressObject()->get_NotificationFrequency(&frequency));
    EXPECT_EQ(frequency, -1.0f);
}

TEST_F(TenzoFrameTest, SentencesTakeTheirSourceOffTheFrontAndTheEndComesQueued) {
    // The number is how many characters a sentence takes off the front of the source. 0 takes none
    // and is not reported, 4 takes abcd, and 100 is cut to the four left, efgh.
    script->sentences = {{0, u"nothing"}, {4, u"first"}, {100, u"the rest"}};
    ScriptEngine0();
    ASSERT_TRUE(frame->tqTranslateEx(0, "abcdefgh"));
    EXPECT_EQ(script->lastText, u"abcdefgh");
    EXPECT_EQ(script->preferencesHandedIn, 1);
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"abcd", u"first"},
                                                                             {u"efgh", u"the rest"}};
    // The test has served no events yet: the sentences are there when the start returns, while the
    // end is not.
    EXPECT_EQ(frame->sentences, expected);
    // Done has been reported; the end waits in the queue, so the run still counts.
    EXPECT_TRUE(frame->IsRunning());
    EXPECT_FALSE(frame->tqTranslateEx(0, "again"));
    EXPECT_TRUE(frame->FindSentenceEnds(0, "again.").empty());
    // The counters show that both refused calls were turned away before they reached the engine.
    EXPECT_EQ(script->starts, 1);
    EXPECT_EQ(script->endSearches, 0);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(frame->ended, 1);
    EXPECT_TRUE(reporter.messages.empty());

    // A second run prepares the engine again and hands the preferences in again.
    script->sentences = {{5, u"again"}};
    ASSERT_TRUE(frame->tqTranslateEx(0, "again"));
    EXPECT_EQ(script->preferencesHandedIn, 2);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(frame->ended, 2);
}

TEST_F(TenzoFrameTest, WordEntryArraysOfUnequalSizesAreRefused) {
    CTenzoSink* sink = frame->SinkObject();
    Bstr text(u"x");
    struct Case {
        ULONG shared, sharedOther, words;
        HRESULT result;
    };
    // The first two numbers must agree: 3 against 2 is refused. The third may differ, as 1 against
    // 2 is accepted.
    const Case cases[] = {{3, 2, 1, E_INVALIDARG}, {2, 2, 1, S_OK}};
    for (const Case& c : cases) {
        WordEntryArrays a(c.shared, c.sharedOther, c.words);
        EXPECT_EQ(c.result, sink->WriteSentence(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7],
                                                a.v[8], a.v[9], 0, text.Get()));
    }
    WordEntryArrays noArray(1, 1, 1);
    // The sizes all agree here, so the refusal comes from the cleared variant, which no longer
    // holds an array.
    VariantClear(&noArray.v[6]);
    EXPECT_EQ(E_INVALIDARG, sink->WriteSentence(noArray.v[0], noArray.v[1], noArray.v[2], noArray.v[3], noArray.v[4],
                                                noArray.v[5], noArray.v[6], noArray.v[7], noArray.v[8], noArray.v[9],
                                                1, text.Get()));
    // The accepted call took 0 characters of source, and such a sentence is not reported.
    EXPECT_TRUE(frame->sentences.empty());
}

TEST_F(TenzoFrameTest, EndsCountBytesOfCodePage932AndNoRunStartsDuringASearch) {
    script->ends = {3, 5};
    bool triedDuringSearch = false;
    // Starts as true so that a request that never ran fails the test.
    bool startedDuringSearch = true;
    ScriptEngine0();
    // The search's wait serves events: a request arriving meanwhile finds the frame busy.
    script->duringEnds = [&] {
        // The hook holds the search open until the posted request has run. It must not be on the
        // thread that serves frame->Calls(), which would then wait for itself. The wait also keeps
        // the local promise alive while the request uses it.
        std::promise<void> served;
        frame->Calls().Post([&] {
            triedDuringSearch = true;
            startedDuringSearch = frame->tqTranslateEx(0, "text") || !frame->FindSentenceEnds(0, "x").empty();
            served.set_value();
        });
        served.get_future().wait();
    };
    // The engine gets UTF-16 and counts characters: three kanji and two letters end at 3 and 5,
    // which are bytes 6 and 8.
    const std::vector<unsigned> ends = frame->FindSentenceEnds(0, Sjis(u"日本語ab"));
    EXPECT_EQ(ends, (std::vector<unsigned>{6, 8}));
    EXPECT_EQ(script->lastText, u"日本語ab");
    EXPECT_TRUE(triedDuringSearch);
    EXPECT_FALSE(startedDuringSearch);
    EXPECT_EQ(script->starts, 0);
    EXPECT_EQ(script->endSearches, 1);
    EXPECT_FALSE(frame->IsSearchingEnds());
}

TEST_F(TenzoFrameTest, AnEngineThatCannotBeMadeIsShownAndStartsNothing) {
    // No engine is scripted, so making engine 1 fails; the start reports it and leaves the frame
    // idle.
    EXPECT_FALSE(frame->tqTranslateEx(1, Sjis(u"日本語です。")));
    EXPECT_FALSE(frame->IsRunning());
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_NE(reporter.messages[0].text.find("CTenzoFrame #0001"), std::string::npos) << reporter.messages[0].text;
    EXPECT_EQ(reporter.messages[0].caption, applet::kClientErrorCaption);
    EXPECT_EQ(reporter.messages[0].style, applet::MB_SYSTEMMODAL | applet::MB_ICONERROR);
    // A failed search is silent.
    EXPECT_TRUE(frame->FindSentenceEnds(1, "x").empty());
    EXPECT_EQ(reporter.messages.size(), 2u);  // the engine is tried (and reported) again
}

TEST_F(TenzoFrameTest, LateCallsAfterTheFrameIsGoneDoNothing) {
    // These references keep the two objects alive past the frame, as an engine's own would.
    ComPtr<CTenzoSink> sink(frame->SinkObject());
    ComPtr<CTenzoProgress> progress(frame->ProgressObject());
    frame.reset();
    // Sizes 3 and 2 are refused while the frame lives; here S_OK shows that a sink without its
    // frame does not refuse them.
    WordEntryArrays a(3, 2, 1);
    Bstr text(u"late");
    EXPECT_EQ(S_OK, sink->WriteSentence(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8],
                                        a.v[9], 4, text.Get()));
    EXPECT_EQ(S_OK, progress->Done(1));
    // Gives an end queued by mistake the chance to run after the frame is gone.
    QApplication::processEvents();
}

// ---------------------------------------------------------------- registered engines

void UseWordList(const std::string& text) {
    const std::string path = (std::filesystem::current_path() / "touch.words").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // setting names it.
    std::ofstream(path, std::ios::binary) << text;
    applet::testing::WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\PiloJETransEngine", "WordList", path);
}

TEST_F(TenzoFrameTest, TheJapaneseToEnglishEngineTranslatesOnItsOwnThread) {
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloJETransEngine", {"/RegServer"}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libPiloJETransPref.so")}));
    // One word and its translation to a line, split by a tab. が has an empty translation and drops
    // out, which gives "dog run."
    UseWordList("犬\tdog\nが\t\n走る\trun\n");
    // The five characters up to 。 make 10 bytes, and the two of 犬！ bring it to 14.
    EXPECT_EQ(frame->FindSentenceEnds(1, Sjis(u"犬が走る。犬！")), (std::vector<unsigned>{10, 14}));
    ASSERT_TRUE(frame->tqTranslateEx(1, Sjis(u"犬が走る。犬！")));
    ASSERT_TRUE(WaitForEnd());
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"犬が走る。", u"dog run."},
                                                                             {u"犬！", u"dog!"}};
    EXPECT_EQ(frame->sentences, expected);
    EXPECT_EQ(frame->ended, 1);
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(TenzoFrameTest, TheRealEngineTranslatesAndFindsEnds) {
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloEngine", {"/RegServer"}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloEJTransPref", {"/RegServer"}));
    const std::vector<unsigned> ends = frame->FindSentenceEnds(0, "See the dog. It runs.");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends.back(), 21u);
    ASSERT_TRUE(frame->tqTranslateEx(0, "I read a good book."));
    ASSERT_TRUE(WaitForEnd(120000));
    ASSERT_EQ(frame->sentences.size(), 1u);
    EXPECT_EQ(frame->sentences[0].first, u"I read a good book.");
    const std::string japanese = ToNarrow(frame->sentences[0].second, CP_UTF8);
    EXPECT_NE(japanese.find("本"), std::string::npos) << japanese;
    // The message is read only when the check fails, and then the list is not empty.
    EXPECT_TRUE(reporter.messages.empty()) << reporter.messages[0].text;
}

}  // namespace
}  // namespace mv::touch
