/*
 * Runs the process from start to exit around one main window. The constructor sets up the server
 * module and publishes the application through SetQuickProcess, and InitApplicationInstance then
 * registers the class object and either stops there as a bare server or makes the window. In a
 * bare server the window comes later, when an application object calls EnsureWindow. The event
 * loop does not end with the window but when the server module loses its last lock.
 */
#include "quick/app/vider_avovo_app.h"

#include <cstdlib>
#include <fstream>

#include <QFileInfo>
#include <QSystemTrayIcon>

#include "clientbase/appbase/com_server_start.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/remote/remote.h"
#include "quick/app/hot_key_x11.h"
#include "quick/app/vider_avovo_application.h"
#include "quick/prefs/vider_avovo_pref_file.h"
#include "quick/window/main_window.h"

namespace mv::quick {

namespace {

// Ends the event loop once the last object that keeps the server up is gone.
class QuickServerModule final : public atl::ServerModule {
protected:
    void OnLastUnlock() override {
        // Queued, because the last unlock can come from inside a window or COM call that must
        // return before the loop ends.
        if (auto* app = client::AppBase::Instance()) QMetaObject::invokeMethod(app, "quit", Qt::QueuedConnection);
    }
};

QuickServerModule& Module() {
    static QuickServerModule module;
    return module;
}

}  // namespace

void ReportState(const std::string& line) {
    const char* path = std::getenv("TENZOQUICK_REPORT");
    if (!path || !*path) return;
    // Opened for appending on every call, so lines of successive processes collect in one file.
    std::ofstream out(path, std::ios::app);
    out << line << "\n";
}

MyCommandLineInfo::MyCommandLineInfo(const client::AppTemplateCommandLine& commandLine)
    : startup(commandLine.HasSwitch("Startup")),
      embedding(commandLine.HasSwitch("Embedding")),
      automation(commandLine.HasSwitch("Automation")) {}

ViderAvovoApp::ViderAvovoApp(int& argc, char** argv) : AppBase(argc, argv) {
    // Called only to construct the static module now, before anything asks for the current server
    // module.
    Module();
    // The engine runs in its own process: its callbacks then come in through
    // this thread's message queue, never on the engine's worker thread.
    com::SetLocalServersRunApart(true);
    // Qt would otherwise quit as soon as the window closes, although resident mode or a client may
    // still hold the server.
    setQuitOnLastWindowClosed(false);
    SetQuickProcess(this);
}

// The pointer is cleared while the members still exist, so application objects that outlive this
// one find no process instead of a destroyed one.
ViderAvovoApp::~ViderAvovoApp() { SetQuickProcess(nullptr); }

MainWindow& ViderAvovoApp::EnsureWindow() {
    if (!window_) {
        if (!lifetime_) lifetime_ = std::make_unique<WindowLifetime>(false);
        // The hot keys exist before the window that receives them, so the callback has to test
        // window_ on each press.
        if (!hotKeys_) hotKeys_ = CreateDisplayHotKeys([this] {
            if (window_) window_->OnHotKey();
        });
        window_ = std::make_unique<MainWindow>(*lifetime_, hotKeys_.get());
    }
    window_->CreateFrame(nullptr);
    return *window_;
}

bool ViderAvovoApp::InitApplicationInstance() {
    const client::AppTemplateCommandLine commandLine;
    const MyCommandLineInfo info(commandLine);
    client::ServerObjectMap map;
    map.objects.push_back({&CLSID_ViderAvovoApplication, &atl::ClassFactory<ViderAvovoApplication>::Create, 0, {}});
    server_ = std::make_unique<client::ComServerStart>(std::move(map));
    if (!InitialiseServer(*server_, kQuickRegistryScript)) return false;
    // No window is made and no preferences are read here; the lifetime holds nothing, so only the
    // clients' objects keep the server up.
    if (info.embedding || info.automation) {
        lifetime_ = std::make_unique<WindowLifetime>(false);
        ReportState("bare server");
        return true;
    }

    // The start-up holds the server until its window is first let go.
    lifetime_ = std::make_unique<WindowLifetime>(true);
    EnsureWindow();

    ViderAvovoPrefFile prefs;
    bool show = !info.startup;
    // With neither hot key nor icon a hidden window could not be reached, so "/Startup" shows it
    // after all; with either one set it stays hidden.
    if (info.startup && prefs.Read(kUseHotKey) == 0 && !prefs.Read(kTaskBarIcon)) show = true;
    // checkFirst is false because the Run value normally exists already, and the check would then
    // skip the reference this process needs. Needs lifetime_ to be set.
    if (prefs.Read(kResidentCommand) != 0) ViderAvovoApplication::SetResident(true, false, true);
    if (show) window_->SelectWindow();
    SetIdleTimer(true, 3000);
    ReportState(std::string(show ? "window shown" : "window hidden") +
                (window_->TrayIcon() ? ", icon" : ", no icon"));
    return true;
}

int ViderAvovoApp::ExitApplicationInstance() {
    // The window goes first, since it was built on the lifetime and the hot keys.
    window_.reset();
    hotKeys_.reset();
    lifetime_.reset();
    ReportState("ended");
    return 0;
}

std::unique_ptr<client::RunningInstance> ViderAvovoApp::FindRunningInstance() {
    return client::FindInstanceByTag(InstanceTag());
}

QWidget* ViderAvovoApp::InstanceWindow() const { return window_.get(); }

void ViderAvovoApp::BringInstanceWindowForward(QWidget* window) {
    if (!window_ || window != window_.get()) return AppBase::BringInstanceWindowForward(window);
    window_->SelectWindow();
    ReportState("brought forward");
}

void ViderAvovoApp::WinHelp() {
    const QFileInfo program(applicationFilePath());
    // Only the last suffix is replaced: "/opt/a/quick.bin" looks for "/opt/a/quick.chm".
    const QString path = program.absolutePath() + "/" + program.completeBaseName();
    if (!QFileInfo::exists(path + ".chm")) return AppBase::WinHelp();
    client::ShowHtmlHelp(path.toStdString(), 0);
}

}  // namespace mv::quick
