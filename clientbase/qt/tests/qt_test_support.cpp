/*
 * Gives each test its own offscreen QApplication and lets it work modal dialogs from within their
 * own loops. SetUp chooses the platform before the application exists, and TearDown empties the
 * deferred deletions before it goes. WhenModalShows has to be called before the dialog is run,
 * since its timer polls from the dialog's loop.
 */
#include "clientbase/qt/tests/qt_test_support.h"

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "clientbase/qt/template_dialog.h"

namespace mv::client::testing {

void UseOffscreenPlatform() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }

void QtTest::SetUp() {
    UseOffscreenPlatform();
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "mv_clientbase_qt_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
}

void QtTest::TearDown() {
    // Objects given to deleteLater (a replaced menu bar, say) go now: the
    // application's end would drop their deletions and leak them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
}

void SaveScreenshot(QWidget* widget, const std::string& name) {
    const char* build = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(build ? build : ".") / "screenshots";
    std::filesystem::create_directories(folder);
    const QString path = QString::fromStdString((folder / (name + ".png")).string());
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

void WhenModalShows(std::function<void(QDialog*)> act) {
    auto* timer = new QTimer(qApp);
    // Shared with the lambda, which outlives this call.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Stopped before the wait: qWait handles events, and a 10 ms timer still running would
            // enter this lambda again and call `act` twice.
            timer->stop();
            timer->deleteLater();
            QTest::qWait(20);  // let it lay out and paint once
            act(dialog);
        } else if (started->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            act(nullptr);
        }
    });
    timer->start(10);
}

QString DialogControlText(QDialog* dialog, int id) {
    auto* templated = dynamic_cast<TemplateDialog*>(dialog);
    QWidget* control = templated ? templated->Control(id) : nullptr;
    return control ? ControlText(control) : QString();
}

void ClickDialogButton(QDialog* dialog, int id) {
    auto* templated = dynamic_cast<TemplateDialog*>(dialog);
    auto* button = templated ? qobject_cast<QAbstractButton*>(templated->Control(id)) : nullptr;
    // ASSERT_NE returns from this helper only; the calling test goes on with the failure recorded.
    ASSERT_NE(button, nullptr) << "no button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace mv::client::testing
