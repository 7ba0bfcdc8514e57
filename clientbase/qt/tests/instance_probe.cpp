// A single-instance program for the tests: "instance_probe <report file>".
// The first copy writes "running" and waits; a second start brings it
// forward (the first writes "brought forward" and ends) and itself ends
// without a window, writing "ended without a window".

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <QWidget>

#include "clientbase/qt/app_base.h"
#include "clientbase/qt/tests/test_application_info.h"

namespace {

void Report(const std::string& path, const std::string& line) {
    std::ofstream out(path, std::ios::app);
    out << line << "\n";
}

class ProbeApp : public mv::client::AppBase {
public:
    ProbeApp(int& argc, char** argv, std::string report) : AppBase(argc, argv), report_(std::move(report)) {}

    bool InitApplicationInstance() override {
        window_ = std::make_unique<QWidget>();
        window_->setWindowTitle("Instance probe");
        window_->resize(200, 100);
        window_->showMinimized();
        return true;
    }
    std::unique_ptr<mv::client::RunningInstance> FindRunningInstance() override {
        return mv::client::FindInstanceByTag(InstanceTag());
    }
    QWidget* InstanceWindow() const override { return window_.get(); }
    void BringInstanceWindowForward(QWidget* window) override {
        AppBase::BringInstanceWindowForward(window);
        Report(report_, window->isMinimized() || !window->isVisible() ? "still minimised" : "brought forward");
        quit();
    }
    int ExitApplicationInstance() override {
        window_.reset();
        return 0;
    }

private:
    std::string report_;
    std::unique_ptr<QWidget> window_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string report = argv[1];
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    mv::client::testing::TestApplicationInfo info("Merovance Instance Probe");
    ProbeApp app(argc, argv, report);
    if (!app.InitInstance()) {
        Report(report, QApplication::topLevelWidgets().isEmpty() ? "ended without a window" : "ended with a window");
        return app.ExitInstance();
    }
    Report(report, "running");
    app.exec();
    return app.ExitInstance();
}
