// One typed character and its Backspace in an editor field that holds 2,047
// of its 2,048 bytes: the byte count and the limit check run on every key.

#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include "examples/applet/qt/example_edit_ctrl.h"

namespace {

void BM_KeystrokeNearTheLimit(benchmark::State& state) {
    const long limit = state.range(0);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "mv_exmeditor_field_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    static_cast<void>(app);
    mv::examples::ExampleEditCtrl field(1, false);
    field.SetTextLimit(limit);
    field.SetBeep([] {});
    field.setPlainText(QString(2046, 'e'));
    field.moveCursor(QTextCursor::End);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&field, &press);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&field, &back);
    }
    if (field.Length() != 2046) state.SkipWithError("the field changed");
}
// 2048: the limit checked; 0: no limit, Qt's own editing alone.
BENCHMARK(BM_KeystrokeNearTheLimit)->Arg(2048)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
