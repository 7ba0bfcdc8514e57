// The add-in manager's window on the real document over this machine's
// hosts: a poll tick of the settings page and of the add-in page (target:
// 10 ms or less each) and the start, from nothing to the shown window
// (target: 1 s or less). Offscreen; the registry is a private one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <QApplication>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/window/addin_setup_view.h"
#include "addinsetup/window/document_commands.h"
#include "addinsetup/window/main_frame.h"
#include "platform/win32/registry.h"

namespace {

using namespace mv::addinsetup;

struct PrivateRegistry {
    PrivateRegistry() {
        std::filesystem::create_directories(folder);
        mv::registry::UseFolder(folder.string());
        WriteInstallationData("/nonexistent/addins");
        HostDiscovery(HostPlaces::System()).Run();
    }
    ~PrivateRegistry() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mv_addinsetup_window_bench." + std::to_string(getpid()));
};

QApplication& Application() {
    static PrivateRegistry registry;
    static int argc = 1;
    static char name[] = "mv_addinsetup_window_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The window as the program makes it.
struct Window {
    Window() : commands(doc), frame(commands, 1) { frame.View()->OnInitialUpdate(); }
    CPiloAddinSetupDoc doc;
    DocumentCommands commands;
    CMainFrame frame;
};

void BM_SettingsPagePollTick(benchmark::State& state) {
    Application();
    Window window;
    window.frame.View()->ShowSettingsPage();
    for (auto _ : state) {
        window.frame.View()->PollSettingsPage();
        window.frame.UpdateCommands();
    }
}
BENCHMARK(BM_SettingsPagePollTick)->Unit(benchmark::kMillisecond);

void BM_AddinPagePollTick(benchmark::State& state) {
    Application();
    Window window;
    window.frame.View()->ShowAddinPage();
    for (auto _ : state) {
        window.frame.View()->PollAddinPage();
        window.frame.UpdateCommands();
    }
}
BENCHMARK(BM_AddinPagePollTick)->Unit(benchmark::kMillisecond);

void BM_StartToWindowShown(benchmark::State& state) {
    QApplication& app = Application();
    for (auto _ : state) {
        auto window = std::make_unique<Window>();
        window->frame.show();
        app.processEvents();
        benchmark::DoNotOptimize(window->frame.isVisible());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToWindowShown)->Unit(benchmark::kMillisecond);

}  // namespace
