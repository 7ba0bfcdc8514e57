// The main window's text paths on real panes (offscreen): one keystroke in
// a 100 KB source (target 1 ms) and setting 1 MB of CR LF text as the source
// (target 100 ms).

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include "quick/window/main_window.h"

namespace {

struct NoReferences : mv::quick::AppReferences {
    void TakeReference() override {}
    void DropReference() override {}
};

QApplication& App() {
    static int argc = 1;
    static char name[] = "mv_quick_window_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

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
    const std::u16string texts[2] = {Lines(1024 * 1024, u"\r\n"), Lines(1024 * 1024 + 100, u"\r\n")};
    int which = 0;
    for (auto _ : state) {
        window.SetSourceText(texts[which]);
        which = 1 - which;
    }
}
BENCHMARK(BM_SetSourceText1MBWithCRLF)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
