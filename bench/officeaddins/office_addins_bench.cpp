// The office add-ins' shared part: a panel command from the designer's
// command to the component's Command and GetHwnd (target 20 ms), with the
// button utility and the component as in-process recording components.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "officeaddins/common/addin_designer.h"
#include "officeaddins/common/tests/memory_command_bars.h"
#include "officeaddins/common/tests/recording_dispatch.h"
#include "platform/com/apartment.h"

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

}  // namespace
