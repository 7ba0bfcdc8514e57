// Words per second of the whole engine: sentence ends, look-up, parse, transfer and
// Japanese generation, on running everyday English; and, on the same text,
// characters per second of finding its sentence ends alone next to
// characters per second of translating it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/win32/module.h"

using namespace mv;

namespace {

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);

// Everyday English of the kinds the grammar covers, repeated into a text.
constexpr const char16_t* kParagraph =
    u"My sister works in a small bookshop near the station. She opens the shop at nine every morning. "
    u"Yesterday a young man bought three old maps there. He did not have enough money, so she gave him "
    u"a discount. Do you like reading? I am reading a long novel about a family in the mountains. "
    u"The story is sad but beautiful. We will visit the museum when the weather is good. "
    u"Please close the door. There are many birds in the garden. ";

int WordsOf(const std::u16string& text) {
    int words = 0;
    bool inWord = false;
    for (char16_t c : text) {
        const bool letter = c != u' ';
        if (letter && !inWord) ++words;
        inWord = letter;
    }
    return words;
}

ComPtr<ITranslationEngine2> MakeEngine() {
    HMODULE module = LoadLibraryA(MV_ENGINE_LIBRARY);
    if (!module) return nullptr;
    const auto entry = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    if (!entry) return nullptr;
    ComPtr<IClassFactory> factory;
    if (FAILED(entry(CLSID_TranslationEngine, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf()))) return nullptr;
    ComPtr<ITranslationEngine2> engine;
    factory->CreateInstance(nullptr, IidOf<ITranslationEngine2>(), engine.ReleaseAndGetVoidAddressOf());
    return engine;
}

// The text, whole on the first read.
class TextSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit TextSource(const std::u16string& text) : text_(text) {}
    HRESULT ReadCharacters(BSTR* data) override {
        *data = SysAllocStringLen(done_ ? u"" : text_.data(), done_ ? 0 : static_cast<UINT>(text_.size()));
        done_ = true;
        return S_OK;
    }

private:
    const std::u16string& text_;
    bool done_ = false;
};

std::u16string RunningText() {
    std::u16string text;
    for (int i = 0; i < 4; ++i) text += kParagraph;
    return text;
}

// Runs the body with an engine over a registry of the benchmark's own, as
// every test has.
template <class Body>
void WithEngine(benchmark::State& state, Body&& body) {
    char folder[] = "/tmp/mv_translation_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("MEROVANCE_REGISTRY", folder, 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        ComPtr<ITranslationEngine2> engine = MakeEngine();
        if (!engine) {
            state.SkipWithError("the engine library could not be loaded");
        } else {
            body(engine.Get());
        }
    }
    CoUninitialize();
    std::filesystem::remove_all(folder);
}

void TranslateRunningText(benchmark::State& state) {
    WithEngine(state, [&](ITranslationEngine2* engine) {
        const std::u16string text = RunningText();
        const Bstr source{std::u16string_view(text)};
        for (auto _ : state) {
            Bstr translated;
            if (FAILED(engine->Translate(source.Get(), translated.ReleaseAndGetAddressOf()))) {
                state.SkipWithError("translation failed");
                break;
            }
            benchmark::DoNotOptimize(translated.Get());
        }
        state.counters["words/s"] = benchmark::Counter(static_cast<double>(WordsOf(text)) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
        state.counters["characters/s"] = benchmark::Counter(static_cast<double>(text.size()) * state.iterations(),
                                                            benchmark::Counter::kIsRate);
    });
}
BENCHMARK(TranslateRunningText)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every sentence end of the same text in one timed search.
void FindSentenceEnds(benchmark::State& state) {
    WithEngine(state, [&](ITranslationEngine2* engine) {
        ComPtr<ISentenceEndFinder3> finder;
        if (FAILED(engine->QueryInterface(IidOf<ISentenceEndFinder3>(), finder.ReleaseAndGetVoidAddressOf()))) {
            state.SkipWithError("no sentence-end finder");
            return;
        }
        const std::u16string text = RunningText();
        for (auto _ : state) {
            ComPtr<TextSource> source = MakeComObject<TextSource>(text);
            VARIANT ends;
            VariantInit(&ends);
            if (FAILED(finder->FindNextEndsTimed(static_cast<ITranslationSource*>(source.Get()), 0, nullptr,
                                                 600000, &ends))) {
                state.SkipWithError("the search failed");
                break;
            }
            VariantClear(&ends);
        }
        state.counters["characters/s"] = benchmark::Counter(static_cast<double>(text.size()) * state.iterations(),
                                                            benchmark::Counter::kIsRate);
    });
}
BENCHMARK(FindSentenceEnds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
