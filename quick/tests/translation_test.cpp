// The translation road of the main window: the sentence records and the
// word search over them, the engine's error reports as alerts, and whole
// runs against a scripted engine that keeps the engine's calling contract.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "engine/pipeline/client/word_entry_arrays.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/variant.h"
#include "platform/win32/registry.h"
#include "clientbase/appbase/app_exceptions.h"
#include "clientbase/engine/dictionary_list_prefs.h"
#include "clientbase/engine/engine_access_errors.h"
#include "quick/prefs/vider_avovo_pref_file.h"
#include "quick/window/main_window.h"
#include "quick/window/translated_sentence.h"
#include "quick/window/translation_callbacks.h"
#include "quick/tests/engine_contract.h"
#include "quick/tests/scripted_engine.h"
#include "testsupport/temp_dir.h"

namespace mv::quick {
namespace {

// ---------------------------------------------------------------- FindWordAt

struct FindCase {
    const char* name;
    std::vector<TranslatedSentence> records;
    // The panes use a bare LF where the records keep CR LF, so a pane position falls one behind
    // the record position for each line end before it.
    std::u16string sourcePane;
    std::u16string translationPane;
    PaneSide side;
    std::uint32_t position;
    bool found;
    // A miss can still name a sentence: the index is -1 when no record covers the position, but
    // stays set when the record is found and no entry in it fits.
    int sentenceIndex;
    std::uint32_t sentenceSourceStart, sentenceTranslationStart;
    // These are positions in the whole pane texts, not offsets in the sentence, and they point at
    // the first span of the word.
    std::uint32_t wordSourceStart, wordTranslationStart;
    std::u16string sourceWord, targetWord;
    std::uint32_t dictID;
};

// Spans are pairs of start and length within their own sentence. In the rows on the line records,
// "Hi." with CR LF has 5 units but takes 4 in the pane, so pane position 4 is record position 5,
// the start of the second sentence; the expected word start is 4 again, in pane units.
std::vector<FindCase> FindCases() {
    // Two sentences on two lines: the first keeps its CR LF.
    std::vector<TranslatedSentence> lines = {
        {u"Hi.\r\n", u"やあ。\r\n", {Entry({{0, 2}}, {{0, 2}})}},
        {u"Bye.", u"さよなら。", {Entry({{0, 3}}, {{0, 4}}, 9)}},
    };
    // "Hi. " has 4 units, so position 4 is both the end of the first sentence and the start of the
    // second. The table expects the second, with "Bye" at 4 in the source and at 3 in the
    // translation.
    std::vector<TranslatedSentence> flat = {
        {u"Hi. ", u"やあ。", {Entry({{0, 2}}, {{0, 2}})}},
        {u"Bye.", u"さよなら。", {Entry({{0, 3}}, {{0, 4}}, 9)}},
    };
    // The first entry covers "Turn" at 0 and "on" at 8. Position 9 falls in the second span, yet
    // the hit reports the first one, "Turn" at 0, and a dictionary ID of 0, where the one-span row
    // built with the same two arguments expects 7. The second entry has a target span alone, so a
    // position on it finds no word.
    std::vector<TranslatedSentence> separated = {
        {u"Turn it on.", u"それをつけて。", {Entry({{0, 4}, {8, 2}}, {{3, 3}}), Entry({}, {{0, 2}})}},
    };
    return {
        {"no line ends", flat, u"Hi. Bye.", u"やあ。さよなら。", PaneSide::Source, 1, true, 0, 0, 0, 0, 0, u"Hi",
         u"やあ", 7},
        {"boundary goes to the later sentence", flat, u"Hi. Bye.", u"やあ。さよなら。", PaneSide::Source, 4, true, 1,
         4, 3, 4, 3, u"Bye", u"さよなら", 9},
        {"caret after a line end", lines, u"Hi.\nBye.", u"やあ。\nさよなら。", PaneSide::Source, 4, true, 1, 4, 4, 4,
         4, u"Bye", u"さよなら", 9},
        {"from the translation pane", lines, u"Hi.\nBye.", u"やあ。\nさよなら。", PaneSide::Translation, 6, true, 1,
         4, 4, 4, 4, u"Bye", u"さよなら", 9},
        {"past the last record", flat, u"Hi. Bye. More", u"やあ。さよなら。", PaneSide::Source, 11, false, -1, 0, 0,
         0, 0, u"", u"", 0},
        {"two source spans", separated, u"Turn it on.", u"それをつけて。", PaneSide::Source, 9, true, 0, 0, 0, 0, 3,
         u"Turn", u"つけて", 0},
        {"an entry without source spans", separated, u"Turn it on.", u"それをつけて。", PaneSide::Translation, 0,
         false, 0, 0, 0, 0, 0, u"", u"", 0},
        {"another pane", flat, u"Hi. Bye.", u"やあ。さよなら。", PaneSide::Other, 1, false, -1, 0, 0, 0, 0, u"", u"",
         0},
    };
}

TEST(FindWordAtTest, CasesOfPositionsAndRecords) {
    for (const FindCase& c : FindCases()) {
        SCOPED_TRACE(c.name);
        // A new hit for each case, because misses are compared field by field too and must not
        // show values of the case before.
        WordHit hit;
        EXPECT_EQ(c.found, FindWordAt(c.records, c.sourcePane, c.translationPane, c.side, c.position, hit));
        EXPECT_EQ(c.sentenceIndex, hit.sentenceIndex);
        EXPECT_EQ(c.sentenceSourceStart, hit.sentenceSourceStart);
        EXPECT_EQ(c.sentenceTranslationStart, hit.sentenceTranslationStart);
        EXPECT_EQ(c.wordSourceStart, hit.wordSourceStart);
        EXPECT_EQ(c.wordTranslationStart, hit.wordTranslationStart);
        EXPECT_EQ(c.sourceWord, hit.word.sourceText);
        EXPECT_EQ(c.targetWord, hit.word.targetText);
        EXPECT_EQ(c.dictID, hit.word.dictID);
        if (c.found) {
            // The pane positions name the words in the panes' own texts.
            EXPECT_EQ(c.sourceWord, c.sourcePane.substr(hit.wordSourceStart, c.sourceWord.size()));
            EXPECT_EQ(c.targetWord, c.translationPane.substr(hit.wordTranslationStart, c.targetWord.size()));
        }
    }
}

TEST(FindWordAtTest, OffsetsFollowTheLineEndConversionsBothWays) {
    const std::u16string pane = u"ab\ncd\n\ne";
    // The upper bound is included since a caret can also stand behind the last character.
    for (std::uint32_t p = 0; p <= pane.size(); ++p) {
        SCOPED_TRACE(p);
        std::uint32_t position = p, second = p;
        // One adjuster carries two positions through a single conversion, and both have to move
        // alike.
        TextOffsetAdjuster_Offset there(&position, &second);
        // At p = 2, directly before the first LF, the position becomes 3, behind the inserted CR;
        // at p = 3 it becomes 4. At p = 8, the end of the text, three line ends have come in and
        // it becomes 11.
        const std::u16string record = ConvertLineBreaksToCRLF(pane, there);
        EXPECT_EQ(position, second);
        // Before an LF the position moves past the CR that comes in.
        EXPECT_EQ(position, p + std::count(pane.begin(), pane.begin() + std::min<std::size_t>(p + 1, pane.size()), u'\n'));
        // The way back must undo the shift exactly, also for a position that stands between the CR
        // and the LF, such as the 3 that came from 2.
        TextOffsetAdjuster_Offset back(&position);
        EXPECT_EQ(pane, ConvertLineBreaksToLF(record, back));
        EXPECT_EQ(p, position);
    }
}

// ---------------------------------------------------------------- alerter

using Alerts = std::vector<std::pair<int, std::string>>;

// The returned function keeps a reference to the vector, so the vector must outlive every alerter
// or window that holds the function. It answers each alert with 1 at once and drops the second
// text.
client::AlertFunction Recorder(Alerts& alerts) {
    return [&alerts](int number, const std::string& text0, const std::string&) {
        alerts.emplace_back(number, text0);
        return 1;
    };
}

// Sends one report as the engine would: severity, code, one text argument, two further arguments
// left unset, and the summary "summary", which the tests look for in messages. S_OK is expected
// for quiet reports as well, so the engine does not learn whether anything was shown.
void Log(ITranslationError* errors, LONG severity, LONG code, const char16_t* arg1 = u"") {
    Variant first;
    V_VT(&first) = VT_BSTR;
    V_BSTR(&first) = SysAllocString(arg1);
    Variant empty;
    EXPECT_EQ(S_OK, errors->LogError(severity, code, first, empty, empty, empty, Bstr(u"summary").Get()));
}

TEST(ErrorLoggingAlerterTest, ShowsEachReportButTheQuietSeverities) {
    client::SetCurrentUILanguage(client::kUILanguageEnglish);
    Alerts alerts;
    ComPtr<ErrorLoggingAlerter> alerter = MakeComObject<ErrorLoggingAlerter>(Recorder(alerts));
    // Severities 1 and 2 stay quiet while 0 is shown just like 3, so the filter is not a simple
    // lower limit.
    Log(alerter.Get(), 2, 7);
    Log(alerter.Get(), 1, 1, u"quiet.dic");
    EXPECT_TRUE(alerts.empty());
    Log(alerter.Get(), 3, 1, u"user.dic");
    Log(alerter.Get(), 3, 4711, u"odd");
    Log(alerter.Get(), 0, 1, u"third.dic");
    ASSERT_EQ(3u, alerts.size());
    for (const auto& alert : alerts) EXPECT_EQ(304, alert.first);
    EXPECT_NE(std::string::npos, alerts[0].second.find("user.dic")) << alerts[0].second;
    // Code 4711 has no message of its own, so the text falls back to the number and the first
    // argument, with the summary added. Code 1 has one, and names the dictionary file.
    EXPECT_EQ(0u, alerts[1].second.find("Unknown error message (#4711,odd")) << alerts[1].second;
    EXPECT_NE(std::string::npos, alerts[1].second.find("summary"));
    EXPECT_NE(std::string::npos, alerts[2].second.find("third.dic"));
}

TEST(ErrorLoggingAlerterTest, CollectingShowsTheHighestSeverityOnce) {
    Alerts alerts;
    // The second argument switches to collecting: reports are held back until
    // ReportHighestSeverity or the release of the alerter.
    ComPtr<SimpleErrorLoggingAlerter> alerter = MakeComObject<SimpleErrorLoggingAlerter>(Recorder(alerts), true);
    Log(alerter.Get(), 2, 4711, u"a");
    Log(alerter.Get(), 3, 4711, u"b");
    Log(alerter.Get(), 3, 4711, u"c");
    EXPECT_TRUE(alerts.empty());
    // Both reports of severity 3 go into one alert. The report of severity 2 waits for the
    // release, where it is shown although the plain alerter would have kept it quiet.
    EXPECT_EQ(3, alerter->ReportHighestSeverity());
    ASSERT_EQ(1u, alerts.size());
    EXPECT_NE(std::string::npos, alerts[0].second.find("\r\n"));
    alerter.Reset();  // the rest shows as it goes
    ASSERT_EQ(2u, alerts.size());
    EXPECT_NE(std::string::npos, alerts[1].second.find("#4711,a"));
}

// ---------------------------------------------------------------- runs against the scripted engine

class TranslationRoadTest : public client::testing::QtTest {
protected:
    // COM has to be initialized before the first object is made. The stored preferences are
    // deleted before the window exists, so each test starts from the defaults.
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
        // The window reads the time through this function, so a test moves the clock by changing
        // now and needs no real waiting.
        window = std::make_unique<MainWindow>(references, nullptr, [this] { return now; });
        window->SetAlert(Recorder(alerts));
        window->CreateFrame(nullptr);
        window->resolutionDisabled = true;  // only the scripted engine
        preferencesObject = MakeScriptedPreferences(script);
        window->SetEngineObjects(MakeScriptedEngine(script).Get(), preferencesObject.Get(), nullptr);
        // Alerts raised while the window was being set up are dropped, so the tests count just
        // their own.
        alerts.clear();
    }
    void TearDown() override {
        // The window and the script hold COM pointers, so both let go of them before
        // CoUninitialize.
        window.reset();
        script = EngineScript();
        CoUninitialize();
        QtTest::TearDown();
    }

    std::u16string Shown() const { return window->GetTranslatedText(); }

    struct Counter : AppReferences {
        void TakeReference() override {}
        void DropReference() override {}
    } references;
    DWORD now = 1000;
    EngineScript script;
    Alerts alerts;
    ComPtr<IDispatch> preferencesObject;
    std::unique_ptr<MainWindow> window;
};

TEST_F(TranslationRoadTest, PreparedPreferencesLoseBrokenDictionariesAndTranslatePlainText) {
    // The list is stored under numbered keys, and the empty Dictionary_3 marks its end. When the
    // broken entry is taken out, the third dictionary moves up, so reading the list back gives two
    // entries without a gap.
    script.preferences = {{u"Dictionary_0", u"file:///first.dic"},
                          {u"Dictionary_1", u"file:///broken.dic"},
                          {u"Dictionary_2", u"builtin://third.dic"},
                          {u"Dictionary_3", u""}};
    // Set beforehand so that the check further down can tell that preparing the preferences clears
    // the mark.
    window->engineFailed = true;
    window->PreparePreferences(preferencesObject.Get());
    client::DictionaryListPrefs list(preferencesObject.Get());
    EXPECT_EQ((std::vector<std::u16string>{u"file:///first.dic", u"builtin://third.dic"}), list.ReadDictionaryList());
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(302, alerts[0].first);
    EXPECT_EQ("Attempt to load dictionary broken.dic failed. It is damaged or missing.", alerts[0].second);
    EXPECT_EQ(u"0", list.GetPreference(u"HTML"));
    EXPECT_EQ(u"0", list.GetPreference(u"SGML"));
    EXPECT_EQ(1, script.validations);
    EXPECT_FALSE(window->engineFailed);
    // Validation reports reach the user through the window's alerter.
    ASSERT_TRUE(script.validationErrors);
    Log(script.validationErrors.Get(), 3, 1, u"lost.dic");
    ASSERT_EQ(2u, alerts.size());
    EXPECT_NE(std::string::npos, alerts[1].second.find("lost.dic"));
}

TEST_F(TranslationRoadTest, TheIdleStepStartsTickCountAfterTheLastEditOnlyWithAutoTranslate) {
    for (DWORD autoTranslate : {1u, 0u}) {
        SCOPED_TRACE(autoTranslate);
        // The value goes in through a separate preference object and the window is not told, so it
        // has to look at the stored value again by itself.
        ViderAvovoPrefFile().Write(kAutoTranslate, autoTranslate);
        const int startsBefore = script.starts;
        window->SourcePane()->insertPlainText("Hi");
        // The second edit, 100 ms after the first, restarts the wait: the limit counts from the
        // last edit.
        now += 100;
        window->SourcePane()->insertPlainText(".");
        const DWORD lastEdit = now;
        // One millisecond short of the 750 that the start needs, so nothing may happen yet.
        now = lastEdit + 749;
        window->OnIdle();
        EXPECT_EQ(startsBefore, script.starts);
        now = lastEdit + 750;
        window->OnIdle();
        // A second idle step at the same time must not start another run for the same text. The
        // expected increase is 1 with the option on and 0 with it off.
        window->OnIdle();
        EXPECT_EQ(startsBefore + static_cast<int>(autoTranslate), script.starts);
    }
}

TEST_F(TranslationRoadTest, SentencesBecomeRecordsOfTheEngineFormAndLinesOfThePane) {
    window->SetSourceText(u"Hi there.\nBye now.\nRest");
    window->TranslateNow();
    ASSERT_EQ(1, script.starts);
    // State 2 is a run in progress; 1, checked at the end of this test, means that none is active.
    EXPECT_EQ(2, window->EngineState());
    EXPECT_EQ((std::vector<std::pair<std::u16string, std::u16string>>{{u"HTML", u"0"}, {u"SGML", u"0"}}),
              script.preferences);
    // The engine reads CR LF although the pane holds LF, so the lengths it reports as consumed
    // count two units for each line end.
    EXPECT_EQ(std::vector<std::u16string>{u"Hi there.\r\nBye now.\r\nRest"}, ReadAll(script.source.Get()));

    // Inside, past its segment, past its output.
    ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(),
                                  {Entry({{0, 2}}, {{0, 2}}), Entry({{3, 9}}, {{0, 1}}), Entry({{0, 2}}, {{4, 2}})},
                                  11, u"やあ。\r\n"));
    ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {}, 10, u"またね。\r\n"));
    // Plain text comes without a consumed length. The first such call takes all that is left of
    // the source, "Rest", and the second finds nothing left, so its record has an empty source.
    ASSERT_EQ(S_OK, script.plainSink->WriteCharacters(Bstr(u"残り").Get()));
    ASSERT_EQ(S_OK, script.plainSink->WriteCharacters(Bstr(u"!").Get()));
    EXPECT_EQ(u"やあ。\nまたね。\n残り!", Shown());

    const auto& records = window->SentenceRecords();
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(u"Hi there.\r\n", records[0].source);
    EXPECT_EQ(u"やあ。\r\n", records[0].translation);
    // The segment has 11 units, so the source span from 3 with length 9 ends at 12, outside it.
    // The output has 5 units, and the target span from 4 with length 2 ends at 6. Both entries are
    // dropped and the first remains.
    ASSERT_EQ(1u, records[0].entries.size());
    EXPECT_EQ(u"Bye now.\r\n", records[1].source);
    EXPECT_EQ(u"Rest", records[2].source);
    EXPECT_EQ(u"", records[3].source);

    // Done just sets the stop request. The engine is terminated in the next idle step, outside the
    // engine's own call, and after that the state is back at 1.
    ASSERT_EQ(S_OK, script.progress->Done(1));
    EXPECT_TRUE(window->StopRequested());
    window->OnIdle();
    EXPECT_EQ(1, script.terminations);
    EXPECT_EQ(1, window->EngineState());
    EXPECT_TRUE(alerts.empty());  // the cancellation notice is quiet
}

TEST_F(TranslationRoadTest, NothingConsumedEndsTheRecordsButNotTheText) {
    window->SetSourceText(u"One. Two.");
    window->TranslateNow();
    ReadAll(script.source.Get());
    // The 5 covers "One. " with its space, which leaves the 4 units of "Two." for later calls.
    ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {}, 5, u"一。"));
    // A length of 0 breaks the link between source and output. From here on the pane still
    // receives text, but no records are added, not even for the next call, which reports 4 units.
    ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {}, 0, u"二"));
    ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {}, 4, u"。"));
    EXPECT_EQ(u"一。二。", Shown());
    EXPECT_EQ(1u, window->SentenceRecords().size());
}

TEST_F(TranslationRoadTest, LongSourcesAreReadInChunks) {
    // One full chunk and 10 more units, so the sizes of the two reads show whether anything is
    // lost or repeated at the seam.
    window->SetSourceText(std::u16string(kSourceChunk + 10, u'a'));
    window->TranslateNow();
    const std::vector<std::u16string> chunks = ReadAll(script.source.Get());
    ASSERT_EQ(2u, chunks.size());
    EXPECT_EQ(kSourceChunk, chunks[0].size());
    EXPECT_EQ(10u, chunks[1].size());
}

TEST_F(TranslationRoadTest, AMalformedSentenceAlertsOnceAndBlocksRunsUntilTheEngineChanges) {
    window->SetSourceText(u"Hi.");
    window->TranslateNow();
    // Ten unset variants stand where the sink expects the arrays of word entries. The sink still
    // returns S_OK to the engine and reports the failure to the user by an alert.
    Variant v[10];
    EXPECT_EQ(S_OK, script.sink->WriteSentence(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], 3,
                                               Bstr(u"x").Get()));
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(304, alerts[0].first);
    EXPECT_EQ("Unknown error processing WriteSentece callback from translation engine", alerts[0].second);
    EXPECT_EQ(u"", Shown());
    window->SetSourceText(u"Again.");
    window->TranslateNow();
    // The failure has set engineFailed, so the request is ignored without a second alert until the
    // mark is cleared.
    EXPECT_EQ(1, script.starts);
    window->engineFailed = false;  // as new preferences or a new engine do
    window->TranslateNow();
    EXPECT_EQ(2, script.starts);
}

TEST_F(TranslationRoadTest, ANewRequestDetachesTheOldRunBeforeThePaneEmpties) {
    window->SetSourceText(u"First.");
    window->TranslateNow();
    // The next start replaces the callbacks in the script, so the old ones are kept here to play
    // late calls of a run that has ended.
    ComPtr<IFancyTranslationSink> oldSink = script.sink;
    ComPtr<ISimpleTranslationProgress> oldProgress = script.progress;
    ComPtr<ITranslationError> oldErrors = script.errors;
    ReadAll(script.source.Get());
    ASSERT_EQ(S_OK, WriteSentence(oldSink.Get(), {}, 6, u"最初。"));

    window->SetSourceText(u"Second.");
    window->TranslateNow();
    EXPECT_EQ(1, script.terminations);
    EXPECT_EQ(u"", Shown());
    // A late call is accepted with S_OK but has no effect: its text stays out of the pane and its
    // record out of the list, and the old Done does not stop the new run.
    ASSERT_EQ(S_OK, WriteSentence(oldSink.Get(), {}, 6, u"遅い。"));
    ASSERT_EQ(S_OK, oldProgress->Done(1));
    EXPECT_EQ(u"", Shown());
    EXPECT_FALSE(window->StopRequested());
    EXPECT_TRUE(window->SentenceRecords().empty());
    EXPECT_TRUE(alerts.empty());

    // The new run's engine errors each show, in order.
    Log(script.errors.Get(), 3, 1, u"gone.dic");
    Log(script.errors.Get(), 3, 4711, u"odd");
    Log(script.errors.Get(), 4, 4712, u"odder");
    ASSERT_EQ(3u, alerts.size());
    EXPECT_NE(std::string::npos, alerts[0].second.find("gone.dic"));
    EXPECT_NE(std::string::npos, alerts[2].second.find("#4712"));
}

TEST_F(TranslationRoadTest, SaveAsWaitsForTheRunAndWritesTheTranslation) {
    testing::TempDir dir;
    int dialogs = 0;
    // The first function stands in for the file dialog and returns the path, the second reports a
    // write error. No real dialog opens, and the counter shows whether the command got as far as
    // asking.
    window->SetSaveAsDialogs(
        [&](QWidget*) {
            ++dialogs;
            return dir / "both.txt";
        },
        [](const std::string&, const std::string&) { ADD_FAILURE() << "write error"; });
    window->SetSourceText(u"Hi.");
    window->TranslateNow();
    ReadAll(script.source.Get());
    ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {}, 3, u"やあ。"));
    ASSERT_TRUE(window->TranslationHeld());
    QMenu menu;
    client::SetCommandId(menu.addAction(QStringLiteral("Save As")), 57604);
    window->UpdateCommands(&menu);
    EXPECT_FALSE(menu.actions().front()->isEnabled());
    // The command is sent directly although its menu item is disabled, since the handler too must
    // refuse while a run is held.
    window->OnCommand(57604);
    EXPECT_EQ(dialogs, 0);

    window->StopTranslation();
    window->UpdateCommands(&menu);
    EXPECT_TRUE(menu.actions().front()->isEnabled());
    window->OnCommand(57604);
    EXPECT_EQ(dialogs, 1);
    // The expected file is the byte order mark, "Hi.", two line ends and the translation, each
    // unit low byte first: 6 bytes of text and 8 of line ends make the 14, and three Japanese
    // characters make the last 6. The cast of the u"" literal relies on a little-endian machine.
    EXPECT_EQ(testing::ReadFile(dir / "both.txt"),
              std::string("\xFF\xFE") + std::string("H\0i\0.\0\r\0\n\0\r\0\n\0", 14) +
                  std::string(reinterpret_cast<const char*>(u"やあ。"), 6));
}

TEST_F(TranslationRoadTest, TheStatePaneFollowsTheRunAndTheErrorMark) {
    // The pane is brought up to date by the idle step, so state runs one before it reads the
    // label. Changing engineFailed alone would leave the old text there.
    auto state = [this] {
        window->OnIdle();
        auto* pane = window->statusBar()->findChild<QLabel*>("pane23402");
        return pane ? pane->text().toStdString() : std::string("(none)");
    };
    EXPECT_EQ(state(), "Idle");
    window->SetSourceText(u"Hi.");
    window->TranslateNow();
    EXPECT_EQ(state(), "Translating...");
    window->StopTranslation();
    EXPECT_EQ(state(), "Idle");
    window->engineFailed = true;
    EXPECT_EQ(state(), "Error");
}

TEST_F(TranslationRoadTest, AFailedStartKeepsNoRunAndEmptySourceStartsNothing) {
    window->SetSourceText(u"");
    window->TranslateNow();
    EXPECT_EQ(0, script.starts);
    script.startResult = E_ACCESSDENIED;
    window->SetSourceText(u"Hi.");
    try {
        // Called directly because the failure of the engine leaves StartTranslation as a thrown
        // HRESULT. No half-started run may remain afterwards: nothing is held and the state is 1.
        window->StartTranslation();
        ADD_FAILURE() << "no failure";
    } catch (HRESULT failure) {
        EXPECT_EQ(E_ACCESSDENIED, failure);
    }
    EXPECT_FALSE(window->TranslationHeld());
    EXPECT_EQ(1, window->EngineState());
}

TEST_F(TranslationRoadTest, TheWindowFindsTheWordOfItsRecords) {
    window->SetSourceText(u"Hi.\nBye.");
    window->TranslateNow();
    ReadAll(script.source.Get());
    ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {Entry({{0, 2}}, {{0, 2}})}, 5, u"やあ。\r\n"));
    ASSERT_EQ(S_OK, WriteSentence(script.sink.Get(), {Entry({{0, 3}}, {{0, 4}})}, 4, u"さよなら。"));
    WordHit hit;
    // The translation pane reads 4 units up to and including the line end, so position 5 is the
    // second character of the second sentence. The source word then starts at 4, behind "Hi." and
    // its LF.
    ASSERT_TRUE(window->FindWordAt(hit, window->TranslationPane(), 5));
    EXPECT_EQ(u"Bye", hit.word.sourceText);
    EXPECT_EQ(4u, hit.wordSourceStart);
    EXPECT_EQ(1, hit.sentenceIndex);
}

// ---------------------------------------------------------------- the contract double

class ContractDoubleTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
    }
    void TearDown() override {
        // The window goes before CoUninitialize because it holds the engine objects.
        window.reset();
        CoUninitialize();
        QtTest::TearDown();
    }
    // A window translating through the double.
    void MakeWindow(client::AlertFunction alert) {
        // The clock stands still at 1000, so the wait after an edit cannot run out and runs start
        // just where a test asks for them.
        window = std::make_unique<MainWindow>(references, nullptr, [] { return DWORD{1000}; });
        window->SetAlert(alert);
        window->CreateFrame(nullptr);
        window->resolutionDisabled = true;
        window->SetEngineEtc(contract::MakeContractEngine(script).Get(), contract::MakeContractPreferences().Get(),
                             nullptr);
    }

    struct : AppReferences {
        void TakeReference() override {}
        void DropReference() override {}
    } references;
    contract::ContractScript script;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ContractDoubleTest, TheDoubleKeepsTheEnginesContract) {
    // All cases are played on this one engine object, so each has to leave it ready for the next.
    ComPtr<IDispatch> engine = contract::MakeContractEngine(script);
    for (const contract::ContractCase& c : contract::ContractCases()) {
        contract::CheckContract(c, contract::PlayContractCase(engine.Get(), c));
    }
}

TEST_F(ContractDoubleTest, ErrorsOfARunAlertInOrderAlsoWhileAnAlertIsOpen) {
    // Pairs of severity and code. The second has the quiet severity 2, which is why three alerts
    // are expected from four reports.
    script.reports = {{3, 1}, {2, 7}, {4, 4711}, {3, 4712}};
    std::vector<std::string> alerts;
    int open = 0;
    // Counts how deep the alerts nest. The first waits inside its handler while the second opens
    // and closes, then the third opens, so the depth reaches 2 and not 3.
    int mostOpen = 0;
    MakeWindow([&](int number, const std::string& text, const std::string&) {
        alerts.push_back(std::to_string(number) + " " + text);
        mostOpen = std::max(mostOpen, ++open);
        // The first alert stays open while the run goes on, as a modal alert's loop serves it.
        if (alerts.size() == 1) contract::ServeUntil([&] { return alerts.size() >= 3; }, 5000);
        --open;
        return 1;
    });
    window->SetSourceText(u"One. Two. Three. Four. Five.");
    window->TranslateNow();
    ASSERT_TRUE(contract::ServeUntil([&] { return window->StopRequested(); }));
    window->OnIdle();

    ASSERT_EQ(3u, alerts.size());
    EXPECT_EQ(0u, alerts[0].rfind("304 ", 0));
    EXPECT_NE(std::string::npos, alerts[1].find("(#4711,"));
    EXPECT_NE(std::string::npos, alerts[2].find("(#4712,"));
    EXPECT_EQ(2, mostOpen);
    // The double returns each sentence in brackets. All five are there in order, so the open alert
    // has neither held up nor lost a sentence.
    EXPECT_EQ(u"[One. ][Two. ][Three. ][Four. ][Five.]", window->GetTranslatedText());
    EXPECT_EQ(5u, window->SentenceRecords().size());
}

TEST_F(ContractDoubleTest, ANewRequestTerminatesTheRunQuietlyAndItsLateCallsChangeNothing) {
    std::vector<std::string> alerts;
    MakeWindow([&](int number, const std::string& text, const std::string&) {
        alerts.push_back(std::to_string(number) + " " + text);
        return 1;
    });
    window->SetSourceText(u"Old one. Old two. Old three.");
    window->TranslateNow();
    // The second request follows without serving any calls in between, so the first run is ended
    // before it can finish.
    window->SetSourceText(u"New.");
    window->TranslateNow();
    EXPECT_EQ(1, script.terminations);
    ASSERT_TRUE(contract::ServeUntil([&] { return window->StopRequested(); }));
    window->OnIdle();
    // The condition is never met, so this serves pending calls for the full 100 ms and gives late
    // calls of the old run time to arrive before the checks.
    contract::ServeUntil([] { return false; }, 100);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(u"[New.]", window->GetTranslatedText());
    ASSERT_EQ(1u, window->SentenceRecords().size());
    EXPECT_EQ(u"New.", window->SentenceRecords()[0].source);
    EXPECT_EQ(1, window->EngineState());
}

TEST_F(ContractDoubleTest, WithoutAnEditorTheTranslationOptionsWarnAndTheWindowStaysEnabled) {
    std::vector<std::string> alerts;
    MakeWindow([&](int number, const std::string& text, const std::string&) {
        alerts.push_back(std::to_string(number) + " " + text);
        return 1;
    });
    window->OnCommand(5002);
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(0u, alerts[0].rfind("303 The selected translation engine has no associated options editor.", 0));
    // Opening the options may disable the main window; when there is no editor to show, the window
    // must still accept input afterwards.
    EXPECT_TRUE(window->isEnabled());
}

// ---------------------------------------------------------------- the idle start's guard

// A window whose engine fails as the case says.
class FailingWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    ComPtr<IDispatch> CurrentEngine() override {
        // Counted before the throw, so that requests which fail are included. The return below is
        // reached just when failure comes back normally, which no case here does.
        ++engineRequests;
        failure();
        return nullptr;
    }
    std::function<void()> failure;
    int engineRequests = 0;
};

struct GuardCase {
    const char* name;
    std::function<void()> failure;
    std::string text;  // empty: no alert
};

// Each case pairs an exception with the exact text of the alert. A code of 5 appears as "(Error
// code 5)", while -1 stands for no code and leaves the brackets out. An applet without a name gets
// a general sentence, and the silent exception shows nothing.
std::vector<GuardCase> GuardCases() {
    return {
        {"cannot be started, code 5",
         [] { throw client::TranslationEngineCreationError_CannotBeStarted{{}, 5}; },
         "An error occurred finding or starting the translation engine: a required component is missing or damaged "
         "(Error code 5). Please re-install the translation software."},
        {"cannot be started, no code",
         [] { throw client::TranslationEngineCreationError_CannotBeStarted{{}, -1}; },
         "An error occurred finding or starting the translation engine: a required component is missing or damaged. "
         "Please re-install the translation software."},
        {"a named applet",
         [] { throw client::AppletCreationError_CannotBeFound{{"Dictionary Browser"}}; },
         "An error occurred finding Merovance Dictionary Browser: a required component is missing or damaged. Please "
         "re-install the translation software."},
        {"an unnamed applet",
         [] { throw client::AppletCreationError{""}; },
         "An error occurred creating or opening an applet: a required component is missing or damaged. Please "
         "re-install the translation software."},
        {"silent", [] { throw client::SilentErrorException{}; }, ""},
    };
}

class IdleGuardTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        // The test writes no preference for automatic translation, so the idle start rests on the
        // default that applies once the key is deleted.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
    }
    struct : AppReferences {
        void TakeReference() override {}
        void DropReference() override {}
    } references;
    DWORD now = 1000;
};

TEST_F(IdleGuardTest, EachFailureAlertsOnceAndStopsTheAutomaticTranslation) {
    for (const GuardCase& c : GuardCases()) {
        SCOPED_TRACE(c.name);
        // No alert function is set here, unlike in the other fixtures, so real dialogs open and
        // the test has to answer them.
        FailingWindow window(references, nullptr, [this] { return now; });
        window.CreateFrame(nullptr);
        window.engineFailed = false;
        window.failure = c.failure;
        std::vector<std::string> shown;
        // Must be in place before OnIdle, which would otherwise wait in the modal dialog. The
        // handler notes the text and presses a button to close it; a null dialog is passed over,
        // which leaves the list empty.
        client::testing::WhenModalShows([&](QDialog* dialog) {
            if (!dialog) return;
            shown.push_back(client::testing::DialogControlText(dialog, 667).toStdString());
            client::testing::ClickDialogButton(dialog, 1);
        });
        window.SourcePane()->insertPlainText("Hi.");
        // The step of 750 ms is the full wait after the edit, so the next idle step asks for the
        // engine.
        now += 750;
        window.OnIdle();
        EXPECT_EQ(1, window.engineRequests);
        EXPECT_TRUE(window.engineFailed);
        if (c.text.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_EQ(std::vector<std::string>{c.text}, shown);
        }
        // Further edits neither alert nor ask for the engine again.
        window.SourcePane()->insertPlainText(" Again.");
        now += 750;
        window.OnIdle();
        // Lets queued events run first, so that an alert still waiting in the queue would show in
        // the count.
        QApplication::processEvents();
        EXPECT_EQ(1, window.engineRequests);
        EXPECT_LE(shown.size(), 1u);
    }
}

}  // namespace
}  // namespace mv::quick
