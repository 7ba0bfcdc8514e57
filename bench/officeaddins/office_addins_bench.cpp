// The office add-ins' shared part: a panel command from the designer's
// command to the component's Command and GetHwnd (target 20 ms), with the
// button utility and the component as in-process recording components; and
// an office's start until it takes connections, with the test package's two
// designers connecting and without the package (target: at most 300 ms more).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "officeaddins/common/addin_designer.h"
#include "officeaddins/common/tests/memory_command_bars.h"
#include "officeaddins/common/tests/recording_dispatch.h"
#include "platform/com/apartment.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace {

using namespace mv::officeaddins;

// A registry and folders of the benchmark's own.
char scratchFolder[] = "/tmp/mv-officeaddins-bench-XXXXXX";

void Scratch() {
    static const bool made = [] {
        mkdtemp(scratchFolder);
        const std::filesystem::path registry = std::filesystem::path(scratchFolder) / "registry";
        std::filesystem::create_directories(registry);
        setenv("MEROVANCE_REGISTRY", registry.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder, ignored);
        });
        return true;
    }();
    (void)made;
}

class PanelDesigner final : public AddinDesigner {
public:
    PanelDesigner() : AddinDesigner(IdentityOf(AddinHost::Word), mv::office::DocumentKind::Text) {}

protected:
    void OnTranslate(std::int16_t) override {}
    std::u16string PanelText() override { return u"apple"; }
};

void BM_PanelCommand(benchmark::State& state) {
    Scratch();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        auto utility = mv::MakeComObject<testing::RecordingDispatch>();
        auto component = mv::MakeComObject<testing::RecordingDispatch>();
        utility->Returns(u"GetBottunProgID", mv::Variant(u"Bench.Panel"));
        utility->Returns(u"GetBottunOption", mv::Variant(LONG{10}));
        testing::ProgIdRegistration utilityRegistration(kButtonUtility, utility);
        testing::ProgIdRegistration componentRegistration(u"Bench.Panel", component);
        testing::MemoryCommandBars bars;
        testing::BarsOnlyApplication application(bars);
        PanelDesigner designer;
        designer.OnConnection(application);
        for (auto _ : state) {
            designer.OnCommand(u"V4_PanelCommand10");
            if (component->calls.size() > 1000) {
                component->calls.clear();
                utility->calls.clear();
            }
        }
    }
    CoUninitialize();
}
BENCHMARK(BM_PanelCommand)->Unit(benchmark::kMillisecond);

void AllowToLoad(AddinHost host) {
    const DWORD load = 3;
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, mv::ToNarrow(HostKeyOf(IdentityOf(host)), CP_UTF8).c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&load), sizeof load);
    RegCloseKey(key);
}

// From the start of the office until a client is connected; a first start
// of the profile (which exits once) happens before the timing.
void BM_OfficeStart(benchmark::State& state) {
    Scratch();
    const bool withPackage = state.range(0) != 0;
    const std::filesystem::path profile =
        std::filesystem::path(scratchFolder) / (withPackage ? "with_package" : "without_package");
    mv::office::OfficeSupervisor office(profile);
    if (withPackage) {
        AllowToLoad(AddinHost::Word);
        AllowToLoad(AddinHost::Excel);
        office.AddExtension(MV_TEST_PACKAGE_OXT);
    }
    office.Start();
    office.Connect(std::chrono::seconds(180));
    office.Stop();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        office.Start();
        auto link = office.Connect(std::chrono::seconds(180));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        link.reset();
        office.Stop();
    }
}
BENCHMARK(BM_OfficeStart)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
