#pragma once
// TenzoQuick's process: its description, its command line and its start.
// A start finds a running first copy and hands over to it; otherwise it
// registers the class object and, unless COM started it, makes the main
// window and shows it, or with "Startup" only the task-bar icon and the hot
// key, and applies the stored resident choice.

#include <memory>
#include <string>

#include "clientbase/appbase/app_template_command_line.h"
#include "clientbase/qt/app_base.h"
#include "clientbase/qt/application_info.h"
#include "quick/app/vider_avovo_application.h"

namespace mv::client {
class ComServerStart;
}

namespace mv::quick {

class GlobalHotKeys;
class MainWindow;

inline constexpr WORD kQuickRegistryScript = 100;

class ViderAvovoInfo : public client::ApplicationInfo {
public:
    std::string ApplicationName() const override { return "TenzoQuick"; }
    std::string DisplayTitle() const override { return "マルチリンガル クイック翻訳"; }
};

// The switches: "Startup" (any case), and the embedding and automation
// switches that make the process a bare server.
struct MyCommandLineInfo {
    explicit MyCommandLineInfo(const client::AppTemplateCommandLine& commandLine);
    bool startup = false;
    bool embedding = false;
    bool automation = false;
};

class ViderAvovoApp : public client::AppBase, public QuickProcess {
    Q_OBJECT

public:
    ViderAvovoApp(int& argc, char** argv);
    ~ViderAvovoApp() override;

    bool InitApplicationInstance() override;
    int ExitApplicationInstance() override;
    std::unique_ptr<client::RunningInstance> FindRunningInstance() override;
    QWidget* InstanceWindow() const override;
    void BringInstanceWindowForward(QWidget* window) override;
    // The program's own help file, "<program>.chm" beside it; without one the
    // suite's help of the user's language.
    void WinHelp() override;

    // QuickProcess
    MainWindow* Window() override { return window_.get(); }
    MainWindow& EnsureWindow() override;
    WindowLifetime& Lifetime() override { return *lifetime_; }

private:
    std::unique_ptr<client::ComServerStart> server_;
    std::unique_ptr<GlobalHotKeys> hotKeys_;
    std::unique_ptr<WindowLifetime> lifetime_;
    std::unique_ptr<MainWindow> window_;
};

// Lines for the process tests, written to the file that TENZOQUICK_REPORT
// names (nothing without it).
void ReportState(const std::string& line);

}  // namespace mv::quick
