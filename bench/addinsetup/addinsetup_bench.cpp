// The add-in manager's questions to the machine, on this machine's hosts:
// the seven application status words (target: 5 ms or less) with a running
// check of the hosts, and the document's construction once the host classes
// are current (target: 300 ms or less). The registry is a private one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/running_check.h"
#include "platform/win32/registry.h"

namespace {

using namespace mv::addinsetup;

// A registry of the benchmark's own, with the installation data and current host classes.
struct PrivateRegistry {
    PrivateRegistry() {
        std::filesystem::create_directories(folder);
        mv::registry::UseFolder(folder.string());
    }
    ~PrivateRegistry() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mv_addinsetup_bench." + std::to_string(getpid()));
};

void PrepareRegistry() {
    static PrivateRegistry registry;
    static const bool prepared = [] {
        WriteInstallationData("/nonexistent/addins");
        HostDiscovery(HostPlaces::System()).Run();
        return true;
    }();
    (void)prepared;
}

void BM_ApplicationStatusWords(benchmark::State& state) {
    PrepareRegistry();
    InstallationData data;
    data.Load();
    OfficeDetection detection(data);
    RunningCheck running(SystemRunningSources(), nullptr, false);
    for (auto _ : state) {
        DWORD all = 0;
        for (int a = 0; a < 6; ++a) all |= detection.GetApplicationStatus(static_cast<Application>(a));
        all |= detection.GetTaroStatus();
        all |= static_cast<DWORD>(running.IsRowRunning(running_rows::kWriter2003));
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_ApplicationStatusWords)->Unit(benchmark::kMillisecond);

void BM_DocumentConstruction(benchmark::State& state) {
    PrepareRegistry();
    for (auto _ : state) {
        CPiloAddinSetupDoc doc;
        benchmark::DoNotOptimize(doc.NewestVersion(Application::kWord));
    }
}
BENCHMARK(BM_DocumentConstruction)->Unit(benchmark::kMillisecond);

}  // namespace
