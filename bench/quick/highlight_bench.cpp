// The correspondence highlight of a 1,000-sentence translation when the caret
// moves to a word of another sentence (target 2 ms).

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "platform/com/apartment.h"
#include "quick/tests/scripted_engine.h"
#include "quick/window/main_window.h"

namespace {

using namespace mv::quick;

// Times a caret move between two distant sentences in a window whose translation is already
// complete. The setup connects the window to scripted engine objects, sets the source and starts a
// translation, then reads the source and writes a thousand sentences with their word entries into
// the sink. Only after that does the timed loop move the caret.
struct NoReferences : AppReferences {
    void TakeReference() override {}
    void DropReference() override {}
};

void BM_HighlightAfterACaretMove(benchmark::State& state) {
    // Qt picks its platform while QApplication is constructed, so the variable has to be set
    // before that.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, which must therefore live as long as it
    // does.
    static int argc = 1;
    static char name[] = "mv_quick_highlight_bench";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        NoReferences references;
        EngineScript script;
        auto window = std::make_unique<MainWindow>(references, nullptr, [] { return DWORD{1000}; });
        window->CreateFrame(nullptr);
        window->resolutionDisabled = true;
        window->SetEngineObjects(MakeScriptedEngine(script).Get(), MakeScriptedPreferences(script).Get(),
                                 MakeScriptedSpecification(u"Japanese").Get());
        window->show();
        constexpr int kSentences = 1000;
        std::u16string source;
        for (int i = 0; i < kSentences; ++i) source += u"The old man read a good book.\n";
        window->SetSourceText(source);
        window->TranslateNow();
        ReadAll(script.source.Get());
        for (int i = 0; i < kSentences; ++i) {
            WriteSentence(script.sink.Get(), {Entry({{4, 3}}, {{0, 2}}), Entry({{8, 3}}, {{4, 1}})}, 31,
                          u"老人は良い本を読んだ。\r\n");
        }
        MainWindowEditView* pane = window->SourcePane();
        const int line = 30;  // "The old man read a good book.\n"
        int move = 0;
        for (auto _ : state) {
            // Alternately into the first and the last sentence.
            const int at = (move++ % 2 == 0) ? 5 : (kSentences - 1) * line + 9;
            // An empty range, so only the caret moves. Even moves go to 5, inside "old" of the
            // first sentence, and odd ones to 999 * 30 + 9 = 29,979, inside "man" of the last, so
            // each move changes the sentence.
            pane->SelectRange(at, at);
        }
        benchmark::DoNotOptimize(pane->WordMarker());
    }
    // Stands after the inner block, so the window and the scripted objects held there are gone
    // before COM is shut down.
    CoUninitialize();
}
BENCHMARK(BM_HighlightAfterACaretMove)->Unit(benchmark::kMicrosecond);

}  // namespace
