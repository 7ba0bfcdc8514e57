// The add-in manager's questions to the machine, on this machine's hosts:
// the seven application status words (target: 5 ms or less) with a running
// check of the hosts, and the document's construction once the host classes
// are current (target: 300 ms or less); the settings page's five state words
// (target: 5 ms or less) and the copy of a user data folder of 10,000 small
// files (target: 3 s or less). The registry is a private one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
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

void BM_SettingsStateWords(benchmark::State& state) {
    PrepareRegistry();
    CPiloAddinSetupDoc doc;
    for (auto _ : state) {
        DWORD all = doc.GetWebTranslationState() | doc.GetMailTranslationState() | doc.GetBrowserExtrasState();
        all |= static_cast<DWORD>(doc.IsPrefsEditorPresent() | doc.IsSpeechAgentPresent());
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_SettingsStateWords)->Unit(benchmark::kMillisecond);

void BM_CopyFolderTree(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("mv_addinsetup_copy." + std::to_string(getpid()));
    const fs::path source = root / "old";
    for (int folder = 0; folder < 100; ++folder) {
        const fs::path sub = source / ("folder" + std::to_string(folder));
        fs::create_directories(sub);
        for (int file = 0; file < 100; ++file) {
            std::FILE* out = std::fopen((sub / ("file" + std::to_string(file) + ".txt")).c_str(), "w");
            if (out) {
                std::fputs("a small user file\n", out);
                std::fclose(out);
            }
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(root / "new", ignored);
        fs::create_directories(root / "new");
        state.ResumeTiming();
        CPiloAddinSetupDoc::CopyFolderTree(source.string(), (root / "new").string(), false);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
BENCHMARK(BM_CopyFolderTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
