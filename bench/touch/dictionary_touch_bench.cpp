// A dictionary-mode touch through the real window and the real word-search
// libraries, from the record to the shown entry, with PiloEngine running
// (target 200 ms).

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "touch/main_frame.h"
#include "touch/result_view.h"

// Registers the engine program, starts the engine through COM and keeps a reference to it, then
// times touches in a frame window on Qt's offscreen platform. Each pass hands the frame a record,
// sends the request command and checks that the view holds text. Registration must come before
// creation, and the inner block releases the frame and the engine before CoUninitialize.
extern char** environ;

namespace {

// True only for a normal exit with status 0; a failed spawn, a failed wait or death by a signal
// gives false.
bool Run(const char* program, const char* argument) {
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    pid_t child = 0;
    int status = 0;
    return posix_spawn(&child, program, nullptr, nullptr, argv, environ) == 0 && waitpid(child, &status, 0) == child &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_DictionaryTouchToShownEntry(benchmark::State& state) {
    // QApplication keeps referring to argc and argv, so they are static as it is.
    static int argc = 1;
    static char name[] = "mv_touch_dictionary_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    if (!Run(MV_ENGINE_PROGRAM, "/RegServer")) {
        state.SkipWithError("the engine could not be registered");
        return;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // Held for the whole run: the engine's process keeps running.
        mv::ComPtr<IUnknown> engine;
        const HRESULT started = mv::CreateInstance(u"PiloEngine.TranslationEngine", CLSCTX_ALL, &engine);
        if (FAILED(started)) {
            state.SkipWithError(("the engine could not be started: " + std::to_string(started)).c_str());
        } else {
            mv::touch::FrameEnvironment environment;
            environment.wordSearchFolder = MV_WORD_SEARCH_FOLDER;
            mv::touch::CMainFrame frame(environment);
            frame.show();
            // The literals are split after the control bytes because a hex escape swallows every
            // hex digit that follows, such as the d of "dogs".
            const std::string records[2] = {std::string("12\x01") + "dogs\x02" + "dogs.\x03" + "I have two dogs.",
                                            std::string("7\x01") + "book\x02" + "book.\x03" + "I read a book."};
            int which = 0;
            for (auto _ : state) {
                frame.SetHandedText(records[which]);
                frame.OnCommand(mv::touch::ID_TOUCH_REQUEST);
                which = 1 - which;
                if (frame.View()->toPlainText().isEmpty()) state.SkipWithError("no entry shown");
            }
        }
    }
    CoUninitialize();
}
// Wall time is used because this process's CPU time leaves out work done in the engine's process.
BENCHMARK(BM_DictionaryTouchToShownEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
