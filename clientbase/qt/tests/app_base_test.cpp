/*
 * Drives the application base class through start, exit, idle work, error reports, platform
 * messages, help and the single-instance check. Most tests share a fixture that builds one
 * application object on the offscreen platform and destroys it before the next test, since Qt
 * allows only one at a time. A test first sets up idlers, posted events or dialog handlers, then
 * turns the event loop and checks what was counted or recorded. The user interface language is
 * process-wide state, so the fixture puts it back to English after each test.
 */
#include "clientbase/qt/app_base.h"

#include <atomic>
#include <climits>
#include <thread>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include "clientbase/appbase/app_exceptions.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/engine/engine_access_errors.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "clientbase/qt/template_dialog.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/tests/test_application_info.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"
#include "testsupport/temp_dir.h"

namespace mv::client {
namespace {

using testing::ClickDialogButton;
using testing::DialogControlText;
using testing::WhenModalShows;

// Starts with no work of its own and lets a test choose the module directory.
class TestApp : public AppBase {
public:
    TestApp(int& argc, char** argv) : AppBase(argc, argv) {}
    bool InitApplicationInstance() override { return true; }
    std::string ModuleDirectory() const override { return directory; }

    // Ends in a slash because file names are appended to it directly, as in directory +
    // "Help_J.chm".
    std::string directory = "/nowhere/";
};

class AppBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the application object, because Qt picks its platform plugin while
        // that object is constructed.
        testing::UseOffscreenPlatform();
        app = std::make_unique<TestApp>(argc, argv);
    }
    void TearDown() override {
        // Destroyed here, while argc, argv and info are all still alive.
        app.reset();
        SetCurrentUILanguage(kUILanguageEnglish);
    }

    // Qt refers to argc and argv for the whole life of the application object, so they are members
    // declared ahead of app, not locals of SetUp.
    int argc = 1;
    char name[16] = "app_base_test";
    char* argv[2] = {name, nullptr};
    testing::TestApplicationInfo info;
    std::unique_ptr<TestApp> app;
};

TEST(HashTextTest, SumsShiftedBytes) {
    // 97 + (98 << 1) + (99 << 2) = 97 + 196 + 396 = 689. With the modulus 100 below, 89 is left.
    EXPECT_EQ(AppBase::HashText("abc", 0x7FFFFFFF), 689);
    EXPECT_EQ(AppBase::HashText("", 0x7FFFFFFF), 0);
    EXPECT_EQ(AppBase::HashText("abc", 100), 89);
    // A byte of 0x80 and above adds a negative term; the remainder keeps the sign.
    EXPECT_EQ(AppBase::HashText("\xFF", 0x7FFFFFFF), -1);
    // The byte counts as -1 and stands at position 1, so it adds -1 * 2 = -2.
    EXPECT_EQ(AppBase::HashText("a\xFF", 0x7FFFFFFF), 97 - 2);
    // Position 32 shifts by 0 again, and the sum wraps around.
    const std::string long33(33, 'a');
    // Unsigned, so that the wrap is well defined. Shifts 0 to 31 add up to 97 * (2^32 - 1), which
    // is -97 modulo 2^32, and the 33rd character adds 97 again, so the expected value is 0.
    std::uint32_t sum = 0;
    for (int i = 0; i < 33; ++i) sum += 97u << (i % 32);
    EXPECT_EQ(AppBase::HashText(long33, 0x7FFFFFFF), static_cast<std::int32_t>(sum) % 0x7FFFFFFF);
}

TEST_F(AppBaseTest, InstanceTagIsTheHashOfTheApplicationName) {
    // Newer than the fixture's own info, so it becomes the current one. The application object was
    // built before it, which means the tag has to be worked out after construction to match this
    // name.
    testing::TestApplicationInfo named("abc");
    EXPECT_EQ(app->InstanceTag(), 689);
}

TEST_F(AppBaseTest, StartSettlesTheLanguageAndTheProfileKey) {
    // Starting from English shows that the Japanese found below was set by InitInstance.
    SetCurrentUILanguage(kUILanguageEnglish);
    ASSERT_TRUE(app->InitInstance());
    // A first run settles on Japanese.
    EXPECT_EQ(CurrentUILanguage(), kUILanguageJapanese);
    EXPECT_EQ(app->ProfileKey(), "Software\\Merovance\\TenzoMulti\\Test Program");
    EXPECT_EQ(app->ExitInstance(), 0);
}

// Lets a test choose what the start and exit hooks return.
class ExitCodeApp : public TestApp {
public:
    using TestApp::TestApp;
    bool InitApplicationInstance() override { return start; }
    int ExitApplicationInstance() override { return exitCode; }
    bool start = true;
    int exitCode = 0;
};

// Builds its own application object instead of using the fixture, because it needs the settable
// hooks and a second object could not exist beside the fixture's.
TEST(AppBaseExitTest, ExitCodeAndAFailedStart) {
    testing::UseOffscreenPlatform();
    int argc = 1;
    char name[] = "exit_test";
    char* argv[] = {name, nullptr};
    ExitCodeApp app(argc, argv);
    app.start = false;
    // Differs from the 1 that Run gives, which shows that the hook's value is not what a failed
    // start returns.
    app.exitCode = 5;
    EXPECT_EQ(app.Run(), 1);  // the start failed, the exit hook still ran
    app.exitCode = 0;
    EXPECT_EQ(app.ExitInstance(), 0);
}

// Idlers that ask for nothing more run once, and again with each idle-timer
// period.
TEST_F(AppBaseTest, IdleTimerWakesTheIdlers) {
    struct Counter : IdleOwner::Idler {
        bool OnIdle() override {
            ++calls;
            return false;
        }
        int calls = 0;
    } counter;
    app->AddIdler(&counter);
    app->SetIdleTimer(true, 30);
    EXPECT_TRUE(app->IdleTimerRunning());
    app->SetIdleTimer(true, 5000);  // already on: nothing changes
    QElapsedTimer clock;
    // At 30 ms a period, four calls take about a tenth of a second. Had the second SetIdleTimer
    // call changed the period to 5000 ms, they would need several periods and the 5 second limit
    // would end the wait first.
    clock.start();
    while (counter.calls < 4 && clock.elapsed() < 5000) QTest::qWait(10);
    EXPECT_GE(counter.calls, 4);
    app->SetIdleTimer(false, 0);
    EXPECT_FALSE(app->IdleTimerRunning());
    // The counter is a local and the application lives on until TearDown, so the idler must be
    // taken out before this function returns.
    app->RemoveIdler(&counter);
}

// Idle work that changes a widget (each change is an event sent to it) runs
// once, not again and again because of its own changes; a real event wakes
// it once more.
TEST_F(AppBaseTest, IdleWorkDoesNotWakeItself) {
    QWidget widget;
    struct Toucher : IdleOwner::Idler {
        bool OnIdle() override {
            // Sends a tooltip change event to the widget from inside the idle work, which is the
            // kind of event that must not earn another turn.
            target->setToolTip(QString::number(++calls));
            return false;
        }
        QWidget* target = nullptr;
        int calls = 0;
    } toucher;
    toucher.target = &widget;
    app->AddIdler(&toucher);
    // Qt's loop turns many times; the timer's own events are not news.
    const auto spin = [](int rounds) {
        // Runs a nested loop until the zero-interval timer has ticked `rounds` times. The count is
        // this call's own copy, so counting it down by reference changes nothing outside.
        QEventLoop loop;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (--rounds <= 0) loop.quit();
        });
        ticker.start();
        loop.exec();
    };
    spin(200);
    // Events left over from creating the objects may earn more than one turn, so only a lower
    // limit is checked. What matters is that 200 more rounds leave the count as it is.
    const int settled = toucher.calls;
    EXPECT_GE(settled, 1);
    spin(200);
    EXPECT_EQ(toucher.calls, settled);
    // Queued, so it reaches the application as an ordinary posted event. It earns exactly one
    // turn, although that turn changes the widget again.
    QMetaObject::invokeMethod(app.get(), [] {}, Qt::QueuedConnection);
    spin(20);
    EXPECT_EQ(toucher.calls, settled + 1);
    app->RemoveIdler(&toucher);
}

// What idle work throws is reported in the user's language and the loop
// goes on.
TEST_F(AppBaseTest, ExceptionsFromIdleWorkAreReported) {
    struct Case {
        const char* what;
        // A function, because the rows throw unrelated types, down to a plain double, that no
        // common base could hold.
        std::function<void()> raise;
        int language;
        // The part before the plus is the template, the factor after it the language:
        // "304+2*10000" is template 304 in Spanish.
        const char* templateName;  // "" for nothing shown
        // Compared only when template 304 was shown, so the rows for 300 and 301 leave it empty.
        std::string text;
    };
    // Typed exceptions and the unsigned short 204 lead to template 304 with a text of their own,
    // bad_alloc to 300, and an HRESULT or an unrelated type to 301. An engine error code of -1
    // drops the "(Error code 5)" part from the sentence.
    const std::vector<Case> cases = {
        {"cannot be started 5", [] { throw TranslationEngineCreationError_CannotBeStarted{{}, 5}; }, 0, "304+0*10000",
         "An error occurred finding or starting the translation engine: a required component is missing or damaged "
         "(Error code 5). Please re-install the translation software."},
        {"cannot be started -1", [] { throw TranslationEngineCreationError_CannotBeStarted{{}, -1}; }, 0,
         "304+0*10000",
         "An error occurred finding or starting the translation engine: a required component is missing or damaged. "
         "Please re-install the translation software."},
        {"cannot be started, Japanese", [] { throw TranslationEngineCreationError_CannotBeStarted{{}, 5}; }, 1,
         "304+1*10000",
         "翻訳エンジンを検索／起動中にエラーが起きました。必要なコンポーネントが見つからないか、または壊れています（エラーコード = 5）。翻訳ソフトウェアを再インストールしてください。"},
        {"silent", [] { throw SilentErrorException{}; }, 0, "", ""},
        {"applet by name", [] { throw AppletCreationError_CannotBeFound{{"Dictionary Browser"}}; }, 0, "304+0*10000",
         "An error occurred finding Merovance Dictionary Browser: a required component is missing or damaged. "
         "Please re-install the translation software."},
        {"applet without name", [] { throw AppletCreationError{}; }, 0, "304+0*10000",
         "An error occurred creating or opening an applet: a required component is missing or damaged. Please "
         "re-install the translation software."},
        {"locator", [] { throw TranslationEngineLocatorCreationError{}; }, 2, "304+2*10000",
         "Ocurrió un error al crear o abrir el localizador de la máquina de traducción: un componente requerido falta "
         "o está dañado. Reinstale el software de traducción."},
        {"not supported", [] { throw TranslationPreferencesCreationError_NotSupported{}; }, 0, "304+0*10000",
         "This translation engine does not support translation options."},
        {"code page", [] { throw CodePageNotInstalledException{932}; }, 0, "304+0*10000",
         "The required codepage, 932  Japan (Shift-JIS), is not installed."},
        {"character", [] { throw InvalidCharacterEnteredException{0x3000}; }, 0, "304+0*10000",
         "Invalid character: '0x3000' cannot be entered here."},
        {"error code", [] { throw static_cast<unsigned short>(204); }, 0, "304+0*10000",
         "The entry duplicates an existing. Change the entry and try again."},
        {"hresult", [] { throw static_cast<HRESULT>(E_FAIL); }, 0, "301+0*10000", ""},
        {"memory", [] { throw std::bad_alloc(); }, 0, "300+0*10000", ""},
        {"anything", [] { throw 1.5; }, 0, "301+0*10000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentUILanguage(c.language);
        struct Thrower : IdleOwner::Idler {
            bool OnIdle() override {
                if (!thrown) {
                    // Set before raising, because raise() leaves by an exception. Set afterwards
                    // it would stay false, the idler would throw on every turn and the quitter
                    // would never end the loop.
                    thrown = true;
                    raise();
                }
                return false;
            }
            std::function<void()> raise;
            bool thrown = false;
        } thrower;
        thrower.raise = c.raise;
        // Runs on the round after the throw: the loop went on.
        struct Quitter : IdleOwner::Idler {
            bool OnIdle() override {
                if (thrower->thrown) QCoreApplication::quit();
                return false;
            }
            Thrower* thrower;
        } quitter;
        quitter.thrower = &thrower;
        app->AddIdler(&thrower);
        app->AddIdler(&quitter);
        std::string shownName, shownText;
        // Armed before exec, since the dialog opens and blocks inside it. Without a dialog both
        // strings stay empty, which is what the silent row expects.
        WhenModalShows([&](QDialog* dialog) {
            if (!dialog) return;
            shownName = dynamic_cast<TemplateDialog*>(dialog)->TemplateName();
            shownText = DialogControlText(dialog, 667).toStdString();
            if (c.language == 1 && shownName == "304+1*10000") testing::SaveScreenshot(dialog, "alert_304_idle_Japanese");
            ClickDialogButton(dialog, 1);
        });
        QTimer::singleShot(0, [] {});  // an event, so the idlers get a turn
        app->exec();
        // Both idlers are locals of this pass, so the application must let go of them before the
        // pass ends.
        app->RemoveAllIdlers();
        EXPECT_EQ(shownName, c.templateName);
        if (shownName == "304+0*10000" || shownName == "304+1*10000" || shownName == "304+2*10000") {
            EXPECT_EQ(shownText, c.text);
        }
    }
}

TEST_F(AppBaseTest, ExceptionsFromEventHandlersAreReported) {
    struct Thrower : QObject {
        bool event(QEvent* e) override {
            // Only the posted event throws. All others go on to QObject, so the object otherwise
            // behaves as usual.
            if (e->type() == QEvent::User) throw TranslationEngineCreationError{};
            return QObject::event(e);
        }
    } thrower;
    std::string shown;
    WhenModalShows([&](QDialog* dialog) {
        if (!dialog) return;
        shown = DialogControlText(dialog, 667).toStdString();
        ClickDialogButton(dialog, 1);
        // Ends app->exec() from inside the dialog's handler, once the text has been read.
        QCoreApplication::quit();
    });
    // postEvent takes ownership of the event, so it has to be on the heap.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    app->exec();
    EXPECT_EQ(shown,
              "An error occurred finding or starting the translation engine: a required component is missing or "
              "damaged. Please re-install the translation software.");
}

// Work another thread posts to the main thread's platform queue (as COM does
// for calls into the program's objects) runs from the Qt loop.
TEST_F(AppBaseTest, PlatformMessagesRunFromTheEventLoop) {
    // Static, because the callback travels as a plain function pointer and a lambda with captures
    // would not convert to one.
    static std::atomic<int> ran{0};
    // A static keeps its value when the test is repeated in the same process.
    ran = 0;
    // Read on the receiving thread. Inside the poster's lambda it would give the poster's own id
    // and the messages would go to the wrong queue.
    const DWORD mainThread = GetCurrentThreadId();
    std::thread poster([mainThread] {
        for (int i = 0; i < 3; ++i) {
            // WPARAM carries the function to call and LPARAM its argument, unused here. The third
            // run ends the loop.
            PostThreadMessageW(mainThread, WM_MV_THREAD_CALL,
                               reinterpret_cast<WPARAM>(+[](LPARAM) {
                                   if (++ran == 3) QCoreApplication::quit();
                               }),
                               0);
        }
    });
    // Bounds the wait: if messages fail to arrive, exec still returns and the count below 3 fails
    // the test instead of hanging it.
    QTimer::singleShot(10000, [] { QCoreApplication::quit(); });
    app->exec();
    // Destroying a thread that is still joinable would terminate the process.
    poster.join();
    EXPECT_EQ(ran.load(), 3);
}

// Keeps the local paths in the order they were opened. Qt finds the slot by its name, so Open must
// stay a slot with this spelling, and Q_OBJECT in a .cpp file needs the .moc include at the end.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<std::string> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

TEST_F(AppBaseTest, HelpOpensTheFileOfTheLanguageElseTheIndexPage) {
    mv::testing::TempDir dir;
    app->directory = dir.path().string() + "/";
    UrlRecorder recorder;
    // From here on file URLs go to the recorder and nothing is opened on the desktop.
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    SetCurrentUILanguage(kUILanguageJapanese);
    // The index page is asked for although the test made no such folder, so this last choice does
    // not depend on the page being there.
    app->WinHelp();  // no Help_J.chm
    mv::testing::WriteFile(dir / "Help_J.chm", "help");
    app->WinHelp();
    SetCurrentUILanguage(kUILanguageSpanish);
    app->WinHelp();
    // A page named after the help path comes before the folder's index.
    mv::testing::WriteFile(dir / "Help_E.htm", "<html></html>");
    SetCurrentUILanguage(kUILanguageEnglish);
    app->WinHelp();
    // Qt keeps a pointer to the handler object, so it must be unregistered before the recorder is
    // destroyed.
    QDesktopServices::unsetUrlHandler("file");
    const std::vector<std::string> expected = {app->directory + "Help_J/index.htm", app->directory + "Help_J.chm",
                                               app->directory + "Help_S/index.htm", app->directory + "Help_E.htm"};
    EXPECT_EQ(recorder.opened, expected);
}

// Two real processes: the second start finds the first through its socket,
// brings its minimised window forward and ends without a window.
TEST(SingleInstanceTest, SecondStartBringsTheFirstForwardAndEnds) {
    testing::UseOffscreenPlatform();
    int argc = 1;
    char name[] = "single_instance_test";
    char* argv[] = {name, nullptr};
    // Needed for qWait and QProcess. A core application is enough, because the windows belong to
    // the probe processes.
    QCoreApplication app(argc, argv);
    mv::testing::TempDir dir;
    const QString probe = QString::fromStdString(std::string(MV_BINARY_DIR) + "/tests/mv_clientbase_qt_instance_probe");
    const std::string firstReport = (dir / "first.txt").string();
    const std::string secondReport = (dir / "second.txt").string();

    QProcess first;
    first.start(probe, {QString::fromStdString(firstReport)});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The second process may start only after the first has reported itself running; otherwise it
    // would be open which of the two counts as the first.
    QElapsedTimer clock;
    clock.start();
    while (!std::filesystem::exists(firstReport) && clock.elapsed() < 20000) QTest::qWait(20);
    ASSERT_EQ(mv::testing::ReadFile(firstReport), "running\n");

    QProcess second;
    second.start(probe, {QString::fromStdString(secondReport)});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(mv::testing::ReadFile(secondReport), "ended without a window\n");

    const bool firstEnded = first.waitForFinished(20000);
    // Comes before the assertion, which leaves the function at once when it fails.
    if (!firstEnded) first.kill();
    ASSERT_TRUE(firstEnded);
    // The first process added a line when it was brought forward and then ended by itself.
    EXPECT_EQ(mv::testing::ReadFile(firstReport), "running\nbrought forward\n");
}

}  // namespace
}  // namespace mv::client

#include "app_base_test.moc"
