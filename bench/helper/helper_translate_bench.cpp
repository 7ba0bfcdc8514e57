// What the helper costs a background run: the same filter and the same
// 2,000 sentences translated by the add-in line's engine in its own process, once
// started through the helper's StartTranslate (its filter adapter between
// engine and filter) and once through the engine's own StartTranslation.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "helper/helper_module.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "interfaces/helper.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"

// POSIX leaves the declaration of environ to the program; MakeEngine passes it on so that the
// child sees variables set with setenv.
extern char** environ;

using namespace mv;

namespace {

constexpr int kSentences = 2000;

// The four kinds alternate by i % 4, so 2,000 sentences hold each kind 500 times. Every piece ends
// in a space, which keeps one sentence's full stop apart from the next sentence's first letter.
std::u16string Sentences() {
    const char16_t* kinds[] = {u"I have a book. ", u"She reads the letter. ", u"We like the garden. ",
                               u"The dog runs in the park. "};
    std::u16string text;
    for (int i = 0; i < kSentences; ++i) text += kinds[i % 4];
    return text;
}

// The registered engine program, started in its own process as clients meet it.
ComPtr<ITranslationEngine3> MakeEngine() {
    char* argv[] = {const_cast<char*>(MV_ENGINE_PROGRAM), const_cast<char*>("/RegServer"), nullptr};
    pid_t child = 0;
    int status = 0;
    // posix_spawn reports failure through its return value. The wait makes registration finish
    // before the class is looked up below, and a child that was killed or exited with a nonzero
    // code counts as a failed registration. The child inherits MEROVANCE_REGISTRY, so WithEngine
    // must set it before calling this.
    if (posix_spawn(&child, MV_ENGINE_PROGRAM, nullptr, nullptr, argv, environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return nullptr;
    com::SetLocalServersRunApart(true);
    ComPtr<ITranslationEngine3> engine;
    if (FAILED(CreateInstance(u"PiloEngine.TranslationEngine", CLSCTX_LOCAL_SERVER, &engine))) return nullptr;
    return engine;
}

// The client's filter: the text in one piece, sentences counted, the end signalled.
class Filter final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>, atl::DispatchImpl<IFancyTranslationSink>,
                                 atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    explicit Filter(const std::u16string& text) : text_(text) {}
    // The first call hands over the whole text, every later one an empty string of length 0. Each
    // call allocates a new BSTR, which by COM's rule for out parameters belongs to the caller.
    HRESULT ReadCharacters(BSTR* data) override {
        *data = SysAllocStringLen(given_ ? u"" : text_.data(), given_ ? 0 : static_cast<UINT>(text_.size()));
        given_ = true;
        return S_OK;
    }
    HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                          INT, BSTR) override {
        // Counted without the lock: the benchmarks read it after WaitForDone, and the mutex taken
        // in Done makes the increments that came before it visible to them.
        ++sentences;
        return S_OK;
    }
    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = -1;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(INT) override { return S_OK; }
    HRESULT Done(LONG) override {
        std::lock_guard hold(mutex_);
        done_ = true;
        ended_.notify_all();
        return S_OK;
    }
    // done_ stays true once set, so a Done that arrives before this call is not lost, and the
    // predicate also covers spurious wake-ups.
    void WaitForDone() {
        std::unique_lock hold(mutex_);
        ended_.wait(hold, [&] { return done_; });
    }

    int sentences = 0;

private:
    // A reference, not a copy: the text must outlive the filter. Both benchmarks declare it
    // outside their loop for that reason.
    const std::u16string& text_;
    bool given_ = false;
    bool done_ = false;
    std::mutex mutex_;
    std::condition_variable ended_;
};

// Runs body with an engine registered in a throwaway registry folder. The folder and its variable
// come first because registration depends on them. When a step fails, the benchmark is marked as
// skipped and body is not called, but COM and the folder are still cleaned up.
template <class Body>
void WithEngine(benchmark::State& state, Body&& body) {
    char folder[] = "/tmp/mv_helper_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("MEROVANCE_REGISTRY", folder, 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The inner scope releases the engine pointer before CoUninitialize; a release after it
        // would come too late. Whatever body holds in its own locals is gone earlier still.
        ComPtr<ITranslationEngine3> engine = MakeEngine();
        if (!engine) {
            state.SkipWithError("the engine library could not be loaded");
        } else {
            body(engine);
        }
    }
    CoUninitialize();
    std::filesystem::remove_all(folder);
}

// Takes the lowest count of the runs, so one short run is enough to fail the benchmark. The rate
// multiplies by the iterations: 5 runs of 2,000 sentences are 10,000 sentences over the measured
// time.
void Report(benchmark::State& state, int sentences) {
    if (sentences < kSentences) state.SkipWithError("sentences went missing");
    state.counters["sentences/s"] =
        benchmark::Counter(static_cast<double>(kSentences) * state.iterations(), benchmark::Counter::kIsRate);
}

void EngineStartTranslation(benchmark::State& state) {
    WithEngine(state, [&](const ComPtr<ITranslationEngine3>& engine) {
        const std::u16string text = Sentences();
        // Starts at the full count, so that std::min keeps the worst run: 2000, 1998, 2000 leaves
        // 1998.
        int sentences = kSentences;
        for (auto _ : state) {
            // A new filter for each run, since given_ and done_ are never reset: a used one would
            // supply no text and end the wait at once.
            ComPtr<Filter> filter = MakeComObject<Filter>(text);
            // The filter inherits IDispatch through three bases, so a direct conversion would be
            // ambiguous; the cast picks one of them. The same pointer then serves as source, sink
            // and progress.
            IDispatch* asDispatch = static_cast<atl::DispatchImpl<ITranslationSource>*>(filter.Get());
            ComPtr<IDispatch> run;
            if (FAILED(engine->StartTranslation(asDispatch, asDispatch, asDispatch, nullptr,
                                                run.ReleaseAndGetAddressOf()))) {
                state.SkipWithError("the run did not start");
                break;
            }
            filter->WaitForDone();
            sentences = std::min(sentences, filter->sentences);
        }
        Report(state, sentences);
    });
}
// The engine works in another process, whose processor time this one would not show; wall-clock
// time covers it.
BENCHMARK(EngineStartTranslation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void HelperStartTranslate(benchmark::State& state) {
    WithEngine(state, [&](const ComPtr<ITranslationEngine3>& engine) {
        ComPtr<IClassFactory> factory;
        ComPtr<IXlateHelper4> helper;
        if (FAILED(helper::GetHelperClassObject(CLSID_XlateHelper, IID_IClassFactory,
                                                factory.ReleaseAndGetVoidAddressOf())) ||
            FAILED(factory->CreateInstance(nullptr, IID_IXlateHelper4, helper.ReleaseAndGetVoidAddressOf()))) {
            state.SkipWithError("no helper");
            return;
        }
        // Both benchmarks drive an engine made by the same MakeEngine, so the difference between
        // them is the helper's part. It is set once, before the first run.
        helper->SetCurrentEngine(engine.As<IDispatch>().Get());
        const std::u16string text = Sentences();
        int sentences = kSentences;
        for (auto _ : state) {
            ComPtr<Filter> filter = MakeComObject<Filter>(text);
            // Compared with S_OK rather than tested with FAILED, so a success code such as S_FALSE
            // also counts as a run that did not start.
            if (helper->StartTranslate(static_cast<atl::DispatchImpl<ITranslationSource>*>(filter.Get())) != S_OK) {
                state.SkipWithError("the run did not start");
                break;
            }
            filter->WaitForDone();
            sentences = std::min(sentences, filter->sentences);
        }
        // Reached after a break as well, while the engine and the helper are both still held.
        helper->StopTranslate();
        Report(state, sentences);
    });
}
BENCHMARK(HelperStartTranslate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
