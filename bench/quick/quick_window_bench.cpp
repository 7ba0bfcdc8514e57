// The main window's text paths on real panes (offscreen): one keystroke in
// a 100 KB source (target 1 ms), setting 1 MB of CR LF text as the source
// (target 100 ms), and a keystroke to the translation shown, one sentence
// through the real engine in its own process on the system clock, TickCount
// (750 ms) after the keystroke (target: TickCount + 100 ms).

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/messages.h"
#include "quick/window/main_window.h"

// Times three paths of the main window: a key press handled by the source pane, a whole text set
// at once, and the way from a key press to a finished translation. The first two need only the
// window. The third also registers the engine, starts COM and turns the event loops by hand until
// the window reports that the run has ended. The benchmarks share one QApplication, as Qt allows
// one at a time, but each makes its own window.
extern char** environ;

namespace {

struct NoReferences : mv::quick::AppReferences {
    void TakeReference() override {}
    void DropReference() override {}
};

// The application is built on the first call, after the platform variable is set, and later calls
// return the same one. The benchmark library may enter a function several times while it looks for
// an iteration count, so this has to bear repeated calls.
QApplication& App() {
    static int argc = 1;
    static char name[] = "mv_quick_window_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// Adds whole lines until the length, counted in UTF-16 units, reaches the given number: with LF a
// line has 60 units, so 102,400 gives 1707 lines or 102,420 units.
std::u16string Lines(std::size_t bytes, const std::u16string& lineEnd) {
    const std::u16string line = u"The quick brown fox jumps over the lazy dog again and again" + lineEnd;
    std::u16string text;
    while (text.size() < bytes) text += line;
    return text;
}

void BM_KeystrokeIn100KBSource(benchmark::State& state) {
    App();
    NoReferences references;
    mv::quick::MainWindow window(references, nullptr);
    window.CreateFrame(nullptr);
    window.show();
    window.SetSourceText(Lines(100 * 1024, u"\n"));
    mv::quick::MainWindowEditView* pane = window.SourcePane();
    QTextCursor middle = pane->textCursor();
    middle.setPosition(50 * 1024);
    pane->setTextCursor(middle);
    pane->setFocus();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        // sendEvent calls the pane directly and returns when the key is handled, so the time has
        // no wait for an event queue in it. The text grows by one character per iteration.
        QApplication::sendEvent(pane, &press);
        benchmark::DoNotOptimize(window.TranslationPending());
    }
}
BENCHMARK(BM_KeystrokeIn100KBSource)->Unit(benchmark::kMicrosecond);

void BM_SetSourceText1MBWithCRLF(benchmark::State& state) {
    App();
    NoReferences references;
    mv::quick::MainWindow window(references, nullptr);
    window.CreateFrame(nullptr);
    // The texts differ in length, 17,190 lines against 17,192, so no call sets the text that is
    // already there.
    const std::u16string texts[2] = {Lines(1024 * 1024, u"\r\n"), Lines(1024 * 1024 + 100, u"\r\n")};
    int which = 0;
    for (auto _ : state) {
        window.SetSourceText(texts[which]);
        which = 1 - which;
    }
}
BENCHMARK(BM_SetSourceText1MBWithCRLF)->Unit(benchmark::kMillisecond);

// True only if the program started, ended by itself and returned 0. waitpid is reached only after
// a successful spawn, when child holds a valid id, and a program killed by a signal fails at
// WIFEXITED.
bool Run(const char* program, const char* argument) {
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    pid_t child = 0;
    int status = 0;
    return posix_spawn(&child, program, nullptr, nullptr, argv, environ) == 0 && waitpid(child, &status, 0) == child &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One turn of the event loops; the idle step runs unless the run just ended.
void Serve(mv::quick::MainWindow& window) {
    // Limited to 1 ms so that the Win32 message queue and the idle step below get their turn as
    // well.
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (!window.StopRequested()) window.OnIdle();
}

void BM_KeystrokeToTranslationShown(benchmark::State& state) {
    App();
    // Either failure ends the benchmark before COM is initialized, so this return has nothing to
    // undo.
    if (!Run(MV_REGSVR_PROGRAM, MV_LOCATOR_LIBRARY) || !Run(MV_ENGINE_PROGRAM, "/RegServer")) {
        state.SkipWithError("the engine could not be registered");
        return;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    mv::com::SetLocalServersRunApart(true);
    {
        NoReferences references;
        mv::quick::MainWindow window(references, nullptr);
        window.CreateFrame(nullptr);
        window.show();
        window.SetSourceText(u"Hello world");
        mv::quick::MainWindowEditView* pane = window.SourcePane();
        QTextCursor end = pane->textCursor();
        end.movePosition(QTextCursor::End);
        pane->setTextCursor(end);
        bool period = true;
        // The key alternates between typing a period and deleting it, so the text goes from "Hello
        // world" to "Hello world." and back, and each pass has a changed text to translate.
        for (auto _ : state) {
            QKeyEvent press(QEvent::KeyPress, period ? Qt::Key_Period : Qt::Key_Backspace, Qt::NoModifier,
                            period ? QStringLiteral(".") : QString());
            QApplication::sendEvent(pane, &press);
            period = !period;
            // Serves only as the 30 second limit on the wait; the reported time comes from the
            // benchmark library.
            QElapsedTimer timer;
            timer.start();
            while (!window.StopRequested() && timer.elapsed() < 30000) Serve(window);
            if (!window.StopRequested() || window.GetTranslatedText().empty()) state.SkipWithError("no translation");
            // Serve leaves out the idle step once StopRequested is true, so it is run here, before
            // the next key press.
            window.OnIdle();
        }
    }
    // Set back after the inner block has destroyed the window, and before COM is shut down.
    mv::com::SetLocalServersRunApart(false);
    CoUninitialize();
}
// Real time, because waiting and the work of the engine's process would not show in this process's
// CPU time. The iteration count is fixed because each pass includes the 750 ms wait.
BENCHMARK(BM_KeystrokeToTranslationShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
