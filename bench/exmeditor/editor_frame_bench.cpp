// The editor window's enable step (every command's state and check mark
// with two 2,048-byte texts and a selection, as the idle timer runs it) and
// one relayout of the form for a new size.

#include <stdlib.h>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "examples/editor/program/editor_form_view.h"
#include "examples/editor/program/editor_main_frame.h"
#include "examples/editor/program/qt_editor_window_host.h"
#include "platform/com/apartment.h"

namespace {

void EnsureApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "mv_exmeditor_frame_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    static_cast<void>(app);
}

void BM_UpdateEveryCommand(benchmark::State& state) {
    EnsureApplication();
    CoInitialize(nullptr);
    {
        mv::examples::QtEditorWindowHost host;
        mv::examples::CPiloExampleEditorApp editor(host);
        mv::examples::EditorMainFrame frame(editor);
        frame.Document().NewExample();
        frame.TextField(0)->setPlainText(QString(1024, QChar(0x548C)));  // 2,048 bytes of 和
        frame.TextField(1)->setPlainText(QString(2048, 'e'));
        frame.TextField(1)->selectAll();
        QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(frame.TextField(1), &focus);
        for (auto _ : state) frame.UpdateCommands();
        if (!frame.Action(mv::examples::ID_COPY_BOTH)->isEnabled()) state.SkipWithError("copy should be on");
    }
    CoUninitialize();
}
BENCHMARK(BM_UpdateEveryCommand)->Unit(benchmark::kMicrosecond);

// One relayout of the form for a new client size, the controls moved.
void BM_RelayoutOnResize(benchmark::State& state) {
    EnsureApplication();
    CoInitialize(nullptr);
    {
        mv::examples::QtEditorWindowHost host;
        mv::examples::CPiloExampleEditorApp editor(host);
        mv::examples::EditorMainFrame frame(editor);
        frame.show();
        mv::examples::CPiloExampleEditorView* view = frame.View();
        bool wide = false;
        for (auto _ : state) {
            wide = !wide;
            view->resize(wide ? 640 : 520, wide ? 700 : 560);
            view->LayoutControls();
        }
    }
    CoUninitialize();
}
BENCHMARK(BM_RelayoutOnResize)->Unit(benchmark::kMicrosecond);

}  // namespace
