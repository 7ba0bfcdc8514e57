// Deeply nested elements through the HTML translation chain: 1,000, 10,000
// and 100,000 nested <div>, each holding a short sentence. The cost must
// grow with the page, not with its nesting: the ratios of the times are
// printed after the runs (10x the elements should cost about 10x the CPU
// time; processor time, since a busy machine stretches the wall clock).
// Analysis and generation are a stand-in that echoes each word.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/translator/sgml_mvejb_translator.h"
#include "engine/translator/tests/mirror_translation_services.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"

using namespace mv;

namespace {

std::u16string NestedPage(std::size_t depth) {
    std::u16string page = u"<html><body>";
    for (std::size_t i = 0; i < depth; ++i) page += u"<div>Deep text.";
    for (std::size_t i = 0; i < depth; ++i) page += u"</div>";
    return page + u"</body></html>\n";
}

class PageSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit PageSource(const std::u16string& text) : text_(text) {}
    HRESULT ReadCharacters(BSTR* data) override {
        constexpr std::size_t kPiece = 4096;
        const std::u16string_view piece = std::u16string_view(text_).substr(std::min(next_, text_.size()), kPiece);
        next_ += piece.size();
        *data = SysAllocStringLen(piece.data(), static_cast<UINT>(piece.size()));
        return S_OK;
    }

private:
    const std::u16string& text_;
    std::size_t next_ = 0;
};

class CountingSink final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>> {
public:
    HRESULT WriteCharacters(BSTR data) override {
        characters += BstrView(data).size();
        return S_OK;
    }
    std::size_t characters = 0;
};

testing::InstalledMirror& Mirror() {
    static testing::InstalledMirror* mirror = new testing::InstalledMirror;
    return *mirror;
}

void NestedElements(benchmark::State& state) {
    Mirror();
    const std::u16string page = NestedPage(static_cast<std::size_t>(state.range(0)));
    std::size_t written = 0;
    for (auto _ : state) {
        ComPtr<PageSource> source = MakeComObject<PageSource>(page);
        ComPtr<CountingSink> sink = MakeComObject<CountingSink>();
        TranslationSettings settings;
        SGMLMVEJBTranslator chain(PlainChainPreferences{}, MarkupChainPreferences{},
                                  static_cast<ITranslationSource*>(source.Get()),
                                  static_cast<ITranslationSink*>(sink.Get()), nullptr, settings);
        chain.Run();
        written = sink->characters;
    }
    if (written == 0) state.SkipWithError("nothing was written");
    state.counters["elements/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(NestedElements)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps each run's time by its element count, for the ratios.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) seconds_[run.run_name.args] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        const char* previous = nullptr;
        for (const char* now : {"1000", "10000", "100000"}) {
            if (previous && seconds_.count(previous) && seconds_.count(now)) {
                std::printf("%s -> %s nested elements: time x %.1f (linear: x 10)\n", previous, now,
                            seconds_.at(now) / seconds_.at(previous));
            }
            previous = now;
        }
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
