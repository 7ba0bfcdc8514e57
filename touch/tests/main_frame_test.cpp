// The popup: its first start, placement, pin and auto-hide with a scripted
// pointer and screen, the touch request in translation mode over scripted
// engines and the Japanese-to-English stand-in, the view's commands, and
// screenshots of the popup and the about box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "clientbase/qt/dictionary_credit_label.h"
#include "clientbase/ui/dictionary_credit.h"
#include "examples/applet/help_files.h"
#include "examples/applet/registry_helpers.h"
#include "examples/applet/tests/applet_test_support.h"
#include "platform/com/apartment.h"
#include "platform/win32/codepage.h"
#include "testsupport/built_programs.h"
#include "touch/main_frame.h"
#include "touch/result_view.h"
#include "touch/tests/touch_test_engines.h"

namespace mv::touch {
namespace {

using applet::testing::WriteDword;
using applet::testing::WriteString;
using testing::EngineScript;
using testing::ScriptedEngineRegistration;

// Drives a real popup frame with settings from the registry, a pointer and work area held by the
// fixture, and engines that answer from a shared script. A test writes its registry values and
// script first, then builds the frame with Make(), since stored settings show in the frame as soon
// as it exists. Touch() hands a record to the frame and runs the event loop until it is idle; the
// results are then read from the view's text and colours and the script's counters. Tests that
// look at a state in between leave Touch() out and step the translation by hand. Destroying the
// frame writes its settings back, which some tests read afterwards.
const std::string kMainFrameKey = std::string(kTouchProfileKey) + "\\MainFrame";

// Japanese text in a touch record is handed over in the Shift-JIS code page, not in the UTF-8 of
// the literals here.
std::string Sjis(std::u16string_view text) { return ToNarrow(text, CP_SJIS); }

// Writes name.png under the folder named by MV_BINARY_DIR, or under the current directory when
// that is unset. An existing folder is no error, and a failed save marks the test as failed
// without ending it.
void SaveScreenshot(QWidget* widget, const std::string& name) {
    const char* build = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(build ? build : ".") / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString((folder / (name + ".png")).string())));
}

// Keeps the frame and everything it is fed from. Pointer, work area and script can be changed
// between steps of a test.
class MainFrameTest : public testing::TouchQtTest {
protected:
    void SetUp() override {
        TouchQtTest::SetUp();
    }
    void TearDown() override {
        // The frame goes first, while its engine is still registered and the base fixture is still
        // set up. Left to the destructor, the order would be the reverse: registration_ is
        // declared last and so would be destroyed first.
        frame.reset();
        registration_.reset();
        TouchQtTest::TearDown();
    }

    void Make() {
        FrameEnvironment environment;
        // The lambdas read the members at each call, so a test moves the pointer by assigning to
        // it after Make().
        environment.cursorPosition = [this] { return pointer; };
        environment.workArea = [this] { return work; };
        frame = std::make_unique<CMainFrame>(environment);
    }
    // The registration shares the script with the test, so changes to the ends or sentences also
    // reach an engine that is already registered.
    void ScriptEngine0() {
        registration_ = std::make_unique<ScriptedEngineRegistration>(script, "PiloEngine.TranslationEngine",
                                                                     "PiloEJTransPref.EJPreferences");
    }
    // A touch request as Command(0) hands it over, and the idle passes until the frame is idle.
    void Touch(const std::string& record) {
        // The text must be in place before the command, which works on the record handed over
        // last. In "2\x01\x02\x03See the dog." the digits before the three control bytes are the
        // pointer's position in the text that follows.
        frame->SetHandedText(record);
        frame->OnCommand(ID_TOUCH_REQUEST);
        Settle();
    }
    void Settle() {
        QElapsedTimer timer;
        timer.start();
        // The body runs once before the first check, so events already queued are handled even if
        // the frame looks idle. After 60 seconds the loop gives up without a failure of its own;
        // the caller's expectations must notice.
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        } while ((frame->State() != kIdle || frame->IsRunning()) && timer.elapsed() < 60000);
    }
    std::string ViewText() const { return frame->View()->toPlainText().toStdString(); }
    // A text cursor reports the format of the character before it, hence the step of one:
    // ColourAt(0) puts the cursor at 1 and reads the first character.
    QColor ColourAt(int position) const {
        QTextCursor cursor(frame->View()->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat().foreground().color();
    }

    QPoint pointer{300, 300};
    // An empty optional stands for a screen without a known work area.
    std::optional<QRect> work = QRect(0, 0, 800, 600);
    std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>();
    applet::testing::RecordingReporter reporter;
    std::unique_ptr<CMainFrame> frame;

private:
    std::unique_ptr<ScriptedEngineRegistration> registration_;
};

TEST_F(MainFrameTest, FirstStartIsPinnedInDictionaryModeAtTheDefaultPlace) {
    Make();
    EXPECT_TRUE(frame->IsPinned());
    EXPECT_FALSE(frame->InTranslationMode());
    EXPECT_FALSE(frame->ShowsSource());
    EXPECT_EQ(frame->geometry(), QRect(0, 100, 200, 112));
    EXPECT_EQ(frame->windowTitle().toStdString(), "タッチウィンドウ");
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    frame.reset();
    // The settings are written when the window goes.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kMainFrameKey.c_str(), 0, KEY_READ, &key));
    char placement[200] = {};
    // One byte less than the buffer is offered, so the last zero stays and the text is terminated
    // even if the stored value is not.
    DWORD size = sizeof placement - 1, type = 0;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(key, "WindowPlacement", nullptr, &type, reinterpret_cast<BYTE*>(placement), &size));
    RegCloseKey(key);
    // The last four numbers are edges, not a size: the geometry (0, 100) with 200 by 112 gives
    // right 200 and bottom 100 + 112 = 212.
    EXPECT_STREQ(placement, "0,1,-1,-1,-1,-1,0,100,200,212");
}

TEST_F(MainFrameTest, StoredPlacementIsFittedIntoTheWorkArea) {
    struct Case {
        const char* placement;
        QRect expected;
    };
    // The stored numbers are left, top, right and bottom. The first case is 900 - 700 = 200 wide,
    // so in a work area of 800 its left edge may be at most 600. The second is 300 by 200: left
    // goes from -50 to 0, top from 500 to 600 - 200 = 400. Text that is no placement gives the
    // default place.
    const Case cases[] = {
        {"0,1,-1,-1,-1,-1,700,50,900,200", QRect(600, 50, 200, 150)},   // past the right edge: moved left
        {"0,1,-1,-1,-1,-1,-50,500,250,700", QRect(0, 400, 300, 200)},  // off the left and bottom edges
        {"0,1,-1,-1,-1,-1,10,10,1000,900", QRect(0, 0, 800, 600)},     // larger than the work area: shrunk
        {"garbage", QRect(0, 100, 200, 112)},
    };
    for (const Case& c : cases) {
        WriteString(HKEY_CURRENT_USER, kMainFrameKey, "WindowPlacement", c.placement);
        Make();
        EXPECT_EQ(frame->geometry(), c.expected) << c.placement;
        // The frame must be gone before the next round writes its case, because its destruction
        // stores its own placement under the same value.
        frame.reset();
    }
    // Without a work area the default place is taken.
    work.reset();
    // The same placement as in the first case, which was moved to 600 there; here it is ignored
    // altogether.
    WriteString(HKEY_CURRENT_USER, kMainFrameKey, "WindowPlacement", "0,1,-1,-1,-1,-1,700,50,900,200");
    Make();
    EXPECT_EQ(frame->geometry(), QRect(0, 100, 200, 112));
}

TEST_F(MainFrameTest, UnpinnedTheWindowFollowsThePointerNearTheTouchAndHidesAwayFromIt) {
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "PushPin", 0);
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "AutoTrans", 1);
    // An end is the position just after a sentence: "See the dog." has 12 characters. Each
    // scripted sentence pairs such an end with its translation.
    script->ends = {12};
    script->sentences = {{12, u"犬を見て。"}};
    ScriptEngine0();
    Make();
    EXPECT_FALSE(frame->AutoHideTimerRunning());  // hidden: nothing to follow
    Touch(std::string("2\x01\x02\x03") + "See the dog.");
    ASSERT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->AutoHideTimerRunning());
    // The window is put 16 to the right of the pointer and 32 below it: 300 + 16 and 300 + 32. The
    // next tick gives 321 and 337 from 305 in the same way.
    EXPECT_EQ(frame->pos(), QPoint(316, 332));
    EXPECT_EQ(frame->TouchPoint(), QPoint(300, 300));

    pointer = QPoint(305, 305);  // in the 16 x 16 box, outside the window
    frame->OnAutoHideTick();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->pos(), QPoint(321, 337));

    // At its default size the window now covers x 321 to 520 and y 337 to 448, so it must stay
    // where it is while the pointer is on it.
    pointer = QPoint(400, 400);  // over the window
    frame->OnAutoHideTick();
    EXPECT_EQ(frame->pos(), QPoint(321, 337));

    // Hiding also forgets the touch: the timer stops, the touch point returns to (-1, -1) and the
    // last key is emptied.
    pointer = QPoint(700, 100);  // far from both
    frame->OnAutoHideTick();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->AutoHideTimerRunning());
    EXPECT_EQ(frame->TouchPoint(), QPoint(-1, -1));
    EXPECT_TRUE(frame->LastKey().empty());

    // Pinning stops the timer.
    frame->OnCommand(ID_PIN);
    EXPECT_TRUE(frame->IsPinned());
    EXPECT_FALSE(frame->AutoHideTimerRunning());
}

TEST_F(MainFrameTest, TranslationModeSendsTheSentenceUnderThePointerAndCachesItsTranslation) {
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "AutoTrans", 1);
    // "See the dog." ends at 12 and "It runs." at 21. Position 5 lies before 12, so only the first
    // sentence is sent.
    script->ends = {12, 21};
    script->sentences = {{12, u"犬を見て。"}};
    ScriptEngine0();
    Make();
    const std::string record = std::string("5\x01\x02\x03") + "See the dog. It runs.";
    Touch(record);
    EXPECT_EQ(script->starts, 1);
    EXPECT_EQ(script->lastText, u"See the dog.");
    EXPECT_EQ(ViewText(), "犬を見て。\n");
    EXPECT_EQ(ColourAt(0), QColor(0, 0, 255));
    EXPECT_EQ(frame->LastKey(), "See the dog.");

    // The same sentence again: the cached translation, in blue, without the engine.
    Touch(record);
    EXPECT_EQ(script->starts, 1);
    EXPECT_EQ(ViewText(), "犬を見て。\n");
    EXPECT_EQ(ColourAt(0), QColor(0, 0, 255));

    // Past the last end: the view is emptied and nothing is translated.
    script->ends = {12};
    // Position 15 falls into "More", behind the only end at 12. The start count staying at 1 shows
    // that the engine was not asked.
    Touch(std::string("15\x01\x02\x03") + "See the dog. More");
    EXPECT_EQ(script->starts, 1);
    EXPECT_EQ(ViewText(), "");

    // No ends at all: the whole text, line ends made CR LF and trimmed.
    script->ends = {};
    // The lone CR becomes CR LF and the final line end is trimmed, which leaves 3 + 2 + 3 = 8
    // characters; the scripted end has to match that.
    script->sentences = {{8, u"x"}};
    // The literals are kept apart because a hex escape takes every hex digit after it: written as
    // one, \x03 would swallow the "abc".
    Touch(std::string("0\x01\x02\x03") + "abc\rdef\n");
    EXPECT_EQ(script->lastText, u"abc\r\ndef");

    // An empty context or position changes nothing.
    Touch(std::string("\x01\x02\x03") + "Text.");
    // "x" is still the result of the touch before.
    EXPECT_EQ(ViewText(), "x\n");
}

TEST_F(MainFrameTest, JapaneseGoesToTheJapaneseToEnglishEngineWithTheSourceAbove) {
    // Both registrations must succeed before the frame needs the engine, so a failure ends the
    // test here.
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloJETransEngine", {"/RegServer"}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libPiloJETransPref.so")}));
    // An absolute path holds whatever directory the engine program runs in.
    const std::string words = (std::filesystem::current_path() / "touch.words").string();
    // The temporary stream is closed at the end of the statement, so the list is complete on disk
    // before the engine reads it. The second word has an empty translation and drops out, which
    // gives "dog runs." for the first sentence.
    std::ofstream(words, std::ios::binary) << "犬\tdog\nが\t\n走る\truns\n猫\tcat\n";
    WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\PiloJETransEngine", "WordList", words);
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "AutoTrans", 1);
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "Interlinear", 1);
    ScriptEngine0();  // engine 0 must not be asked
    Make();
    frame->show();
    Touch("1\x01\x02\x03" + Sjis(u"犬が走る。猫だ。"));
    EXPECT_EQ(script->starts, 0);
    EXPECT_EQ(ViewText(), "犬が走る。\ndog runs.\n");
    EXPECT_EQ(ColourAt(0), QColor(0, 0, 0));
    // The source takes positions 0 to 4 and its line end 5, so 7 lies within the translation.
    EXPECT_EQ(ColourAt(7), QColor(0, 0, 255));
    EXPECT_TRUE(reporter.messages.empty());
    frame->resize(320, 140);
    SaveScreenshot(frame.get(), "touch_interlinear");
}

TEST_F(MainFrameTest, ClosingDuringATranslationStopsItAndKeepsTheWindow) {
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "AutoTrans", 1);
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "Interlinear", 1);
    script->ends = {12};
    script->sentences = {{12, u"犬を見て。"}};
    ScriptEngine0();
    Make();
    frame->show();
    // Touch() would run on until the frame is idle; the states before that are what this test
    // looks at.
    frame->SetHandedText(std::string("2\x01\x02\x03") + "See the dog.");
    frame->OnCommand(ID_TOUCH_REQUEST);
    // The placeholder stands until the idle passes start the engine.
    EXPECT_EQ(ViewText(), "See the dog.\n翻訳中...\n");
    // The source has 12 characters and a line end at position 12, so the placeholder starts at 13.
    EXPECT_EQ(ColourAt(13), QColor(255, 0, 0));
    EXPECT_EQ(frame->State(), kRequested);
    frame->resize(320, 140);
    SaveScreenshot(frame.get(), "touch_placeholder");
    // While the frame works, copy, clear and word wrap are off.
    frame->View()->selectAll();
    EXPECT_FALSE(frame->IsCommandEnabled(ID_COPY));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_CLEAR));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_WORD_WRAP));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_STOP));
    // So are the copy keys inside the view.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(frame->View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
    // The idle passes start the engine.
    EXPECT_TRUE(frame->StepTranslation());
    // The second step brings the engine to run; the close below is only refused during a run.
    EXPECT_TRUE(frame->StepTranslation());
    ASSERT_TRUE(frame->IsRunning());
    // close() returns false because the window turns the event down and stops the translation
    // instead. Once the frame has settled, the status is -1 and the same call succeeds.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    Settle();
    EXPECT_EQ(frame->State(), kIdle);
    EXPECT_EQ(frame->Status(), -1);
    EXPECT_TRUE(frame->close());
}

TEST_F(MainFrameTest, CopyMarksTheClipboardAndWordWrapFollowsTheProductType) {
    // Product type 1 forces word wrap on, against the 0 stored for the view, and the forced value
    // is what gets written back at the end.
    WriteDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", "ProductType", 1);
    WriteDword(HKEY_CURRENT_USER, std::string(kTouchProfileKey) + "\\CTQPopupTrans2View", "WordWrap", 0);
    Make();
    EXPECT_TRUE(frame->View()->WordWrap());
    frame->View()->setPlainText(QString::fromUtf8("犬を見て。"));
    frame->View()->selectAll();
    ASSERT_TRUE(frame->IsCommandEnabled(ID_COPY));
    frame->OnCommand(ID_COPY);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), "犬を見て。");
    // Nine letters and the terminating zero make the 10 bytes; the zero belongs to the marker.
    EXPECT_EQ(data->data(kOwnClipboardFormat), QByteArray("PiloTouch", 10));
    EXPECT_EQ(frame->View()->toPlainText().toStdString(), "犬を見て。");
    frame.reset();
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kTouchProfileKey) + "\\CTQPopupTrans2View").c_str(),
                                           0, KEY_READ, &key));
    DWORD value = 0, size = sizeof value, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "WordWrap", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
    RegCloseKey(key);
    EXPECT_EQ(value, 1u);
}

TEST_F(MainFrameTest, CopyKeysInsideTheViewMarkTheClipboardAsTheCopyCommandDoes) {
    Make();
    frame->show();
    frame->View()->setPlainText(QString::fromUtf8("See the dog."));
    frame->View()->selectAll();
    frame->View()->setFocus();
    const struct {
        Qt::Key key;
        const char* name;
    } keys[] = {{Qt::Key_C, "Ctrl+C"}, {Qt::Key_Insert, "Ctrl+Insert"}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        // Emptied for each key, so the second cannot pass on what the first one copied.
        QApplication::clipboard()->clear();
        QTest::keyClick(frame->View(), key.key, Qt::ControlModifier);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->text().toStdString(), "See the dog.");
        EXPECT_EQ(data->data(kOwnClipboardFormat), QByteArray("PiloTouch", 10));
    }
    // A drag out of the view carries the marker too.
    std::unique_ptr<QMimeData> dragged(frame->View()->MimeDataOfSelection());
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->data(kOwnClipboardFormat), QByteArray("PiloTouch", 10));
}

TEST_F(MainFrameTest, TheAboutBoxShowsTheProductNameAndTheDictionaryCredit) {
    Make();
    std::string productName;
    std::string credit;
    // The command below does not return while the modal box is open, so the checks are queued
    // beforehand and run inside the box's own event loop. accept() then lets the command return.
    QTimer::singleShot(100, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        if (auto* label = about->findChild<QLabel*>("control1001")) productName = label->text().toStdString();
        if (auto* label = about->findChild<QLabel*>(client::kDictionaryCreditLabel)) credit = label->text().toStdString();
        SaveScreenshot(about, "touch_about");
        EXPECT_TRUE(frame->IsUiBusy());
        static_cast<QDialog*>(about)->accept();
    });
    frame->OnCommand(ID_APP_ABOUT);
    EXPECT_EQ(productName, "製品名");
    EXPECT_EQ(credit, client::kDictionaryCredit);
    EXPECT_FALSE(frame->IsUiBusy());
}

TEST_F(MainFrameTest, ALeftClickOnTheAboutIconShowsThePictureUntilTheNextLeftClick) {
    Make();
    int pictureResult = -1;
    bool pictureShown = false;
    QTimer::singleShot(50, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        auto* icon = about->findChild<QLabel*>("icon1000");
        ASSERT_NE(icon, nullptr);
        // A right click does nothing; a left click opens dialog 129.
        QTest::mouseClick(icon, Qt::RightButton);
        EXPECT_EQ(QApplication::activeModalWidget(), about);
        // Queued before the left click, since that click opens a second modal dialog and returns
        // only after it has closed.
        QTimer::singleShot(50, [&, about] {
            auto* picture = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(picture, nullptr);
            pictureShown = picture->objectName() == "dialog129" && picture->findChild<QLabel*>("bitmap130");
            SaveScreenshot(picture, "touch_about_picture");
            QObject::connect(picture, &QDialog::finished, [&](int result) { pictureResult = result; });
            QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(5, 5));
            // Runs on a later pass of the event loop, after the click has closed the picture, and
            // ends the about box so that the command returns.
            QTimer::singleShot(0, about, [about] { static_cast<QDialog*>(about)->accept(); });
        });
        QTest::mouseClick(icon, Qt::LeftButton);
    });
    frame->OnCommand(ID_APP_ABOUT);
    EXPECT_TRUE(pictureShown);
    // Rejected is 0, so the initial -1 would show that the picture never finished.
    EXPECT_EQ(pictureResult, QDialog::Rejected);
}

TEST_F(MainFrameTest, HelpOpensTheProgramsHelpFileAtItsContents) {
    std::vector<std::pair<std::string, UINT>> opened;
    // Stands in for the help viewer and only notes what would be opened.
    applet::SetHelpOpener([&](HWND, const std::string& path, UINT command) {
        opened.emplace_back(path, command);
        return true;
    });
    Make();
    // Missing: the warning, nothing opened.
    frame->OnCommand(ID_HELP_FINDER);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text, applet::kHelpFileNotFound);

    const std::filesystem::path folder = std::filesystem::current_path() / "help";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "PiloTouch.hlp") << "help";
    WriteString(HKEY_LOCAL_MACHINE, applet::kProductKey, "HelpFiles", folder.string());
    // The folder was registered after the frame was built, so it has to be looked up at each
    // command.
    frame->OnCommand(ID_HELP_FINDER);
    // The opener refers to the local list and must be removed before that goes out of scope.
    applet::SetHelpOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, (folder / "PiloTouch.hlp").string());
    EXPECT_EQ(opened[0].second, applet::HELP_FINDER);
    EXPECT_EQ(reporter.messages.size(), 1u);
}

TEST_F(MainFrameTest, TheEndOfTheSessionReleasesTheEnginesAndClosesUnlessATranslationRuns) {
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "AutoTrans", 1);
    script->ends = {12};
    script->sentences = {{12, u"犬を見て。"}};
    ScriptEngine0();
    Make();
    frame->show();
    Touch(std::string("2\x01\x02\x03") + "See the dog.");
    ASSERT_EQ(script->starts, 1);
    // The engine is kept after a finished translation; only the end of the session lets it go.
    EXPECT_EQ(script->liveEngines, 1);
    EXPECT_TRUE(frame->OnQueryEndSession());
    EXPECT_EQ(script->liveEngines, 0);
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());

    // During a run the close stops the run instead; the window stays.
    frame.reset();
    Make();
    frame->show();
    // Also 12 characters long, so the scripted end still fits, but a new text, so no earlier
    // translation can answer for it.
    frame->SetHandedText(std::string("2\x01\x02\x03") + "See the cat.");
    frame->OnCommand(ID_TOUCH_REQUEST);
    EXPECT_TRUE(frame->StepTranslation());
    EXPECT_TRUE(frame->StepTranslation());
    ASSERT_TRUE(frame->IsRunning());
    // The answer is true even during a run: the session's end is not held up.
    EXPECT_TRUE(frame->OnQueryEndSession());
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    Settle();
    EXPECT_EQ(frame->Status(), -1);
}

}  // namespace
}  // namespace mv::touch
