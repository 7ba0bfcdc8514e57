// From the applet's Command to the control's LookupFinished for a word the
// system dictionary holds, with the viewer, its control, the helper and the
// engine in one process (the engine already running). Runs offscreen on a
// registry of its own.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "dictviewer/ctx_popup.h"
#include "dictviewer/tzpopup2_app.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"

namespace {

void Register() {
    char pattern[] = "/tmp/mv-dictviewer-bench-XXXXXX";
    const std::string base = mkdtemp(pattern);
    std::filesystem::create_directories(base + "/registry");
    setenv("MEROVANCE_REGISTRY", (base + "/registry").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string bin = std::string(MV_BINARY_DIR) + "/bin/";
    for (const char* library : {"libTZTranslationEngineLocator.so", "libTZDictTools.so", "libTZHelper.so"}) {
        if (std::system((bin + "mvregsvr " + bin + library).c_str()) != 0) std::abort();
    }
    if (std::system((bin + "TenzoEngine /RegServer").c_str()) != 0) std::abort();
}

void BM_CommandToLookupFinished(benchmark::State& state) {
    Register();
    static int argc = 1;
    static char name[] = "mv_dictviewer_lookup_bench";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        mv::dictviewer::CTZPopup2App app;
        mv::dictviewer::CTZPopup2App::SetInstance(&app);
        auto applet = mv::MakeComObject<mv::dictviewer::CTXPopup>();
        ITenzoDictViewer* viewer = applet.Get();
        mv::Bstr dog(u"dog");
        mv::Bstr pair(u"English to Japanese");
        const auto lookUp = [&] {
            viewer->Command(0, dog.Get(), pair.Get());
            do {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            } while (!app.MainFrame() || app.MainFrame()->IsBusy() || !app.MainFrame()->GetSourceText().empty());
        };
        lookUp();  // the window, the control and the engine's first start
        for (auto _ : state) lookUp();
        applet.Reset();
        app.DestroyMainWindow();
        mv::dictviewer::CTZPopup2App::SetInstance(nullptr);
    }
    CoUninitialize();
}
BENCHMARK(BM_CommandToLookupFinished)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
