// What the bar's session costs a run: 2,000 sentences translated by the
// add-in line's engine in its own process through the helper, once into a
// filter that keeps nothing and once into the bar's TranslationSession (the
// records, the row HTML and the page's progress); both on a single-threaded
// apartment that serves the callbacks through its message loop. The
// redraw of a large table is measured in bar_redisplay_bench.cpp.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "browserbar/translation_session.h"
#include "helper/helper_module.h"
#include "interfaces/browserbar_dispatch.h"
#include "interfaces/helper.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/messages.h"

// Measures how long a translation run takes from StartTranslate until its end is reported, with
// the receiver swapped between EmptyFilter and TranslationSession. WithHelper sets up the scratch
// registry, the engine process and the helper, lends the helper to the benchmark's body and takes
// them down again. The body starts a run and then sits in PumpUntil, since the calls that fetch
// text and deliver sentences come in as messages on this same thread. A run is over when the ended
// flag of EmptyFilter or QuietBar is set, after which the sentence count is checked.
extern char** environ;

using namespace mv;
using namespace mv::browserbar;

namespace {

constexpr int kSentences = 2000;

// Four sentences of 15, 22, 20 and 26 characters, trailing space included, repeat in turn: 83
// characters a round, so 2,000 sentences make 41,500 characters and 20 make 415.
std::u16string Sentences(int count = kSentences) {
    const char16_t* kinds[] = {u"I have a book. ", u"She reads the letter. ", u"We like the garden. ",
                               u"The dog runs in the park. "};
    std::u16string text;
    for (int i = 0; i < count; ++i) text += kinds[i % 4];
    return text;
}

// A page that takes what it is shown and keeps its length.
class QuietBar final : public atl::DispatchObject<atl::DispatchImpl<IPiloTranslationBar>> {
public:
    std::size_t shown = 0;
    bool ended = false;
    HRESULT get_DisplayHTML(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_DisplayHTML(BSTR text) override {
        shown = SysStringLen(text);
        return S_OK;
    }
    HRESULT get_SideBySide(LONG*) override { return E_NOTIMPL; }
    HRESULT put_SideBySide(LONG) override { return E_NOTIMPL; }
    HRESULT put_EnabledViewType(LONG) override { return S_OK; }
    HRESULT put_VisibleStop(LONG visible) override {
        if (!visible) ended = true;
        return S_OK;
    }
    HRESULT ScriptStopTranslate() override { return S_OK; }
    HRESULT ReTranslate(IDispatch*) override { return S_OK; }
    HRESULT OnClickContents(IDispatch*) override { return S_OK; }
};

// The filter that keeps nothing: the text in 1024-character pieces, as the
// session serves it, and the end noted.
class EmptyFilter final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>, atl::DispatchImpl<IFancyTranslationSink>,
                                 atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    // Keeps a reference, not a copy: the string must outlive the filter, so the benchmarks build
    // the text before the filter.
    explicit EmptyFilter(const std::u16string& text) : text_(text) {}
    HRESULT ReadCharacters(BSTR* data) override {
        // The last piece is the remainder, and once the text is used up count is 0 and the reader
        // gets an empty string with S_OK. For 41,500 characters that means 40 full pieces, one of
        // 540, then empty ones.
        const std::size_t count = std::min<std::size_t>(1024, text_.size() - read_);
        *data = SysAllocStringLen(text_.data() + read_, static_cast<UINT>(count));
        read_ += count;
        return S_OK;
    }
    HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                          INT, BSTR) override {
        ++sentences;
        return S_OK;
    }
    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = 0.1f;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(INT) override { return S_OK; }
    HRESULT Done(LONG) override {
        ended = true;
        return S_OK;
    }
    int sentences = 0;
    bool ended = false;

private:
    const std::u16string& text_;
    std::size_t read_ = 0;
};

void PumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        // Returns on new input or after 50 ms, so done is asked again even when no message comes.
        // The inner loop then empties the queue; without DispatchMessageW the calls into the
        // filter would not be served and the flag would stay false.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

// The engine program registered and started in its own process, and a
// helper holding it, on this thread's single-threaded apartment.
void WithHelper(benchmark::State& state, const std::function<void(IXlateHelper4*)>& body) {
    char folder[] = "/tmp/mv_bar_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Set before the spawn below, so the child inherits it through environ and registers in the
    // scratch folder. The 1 lets a later benchmark replace the value left by the one before.
    setenv("MEROVANCE_REGISTRY", folder, 1);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        char* argv[] = {const_cast<char*>(MV_ENGINE_PROGRAM), const_cast<char*>("/RegServer"), nullptr};
        pid_t child = 0;
        int status = 0;
        com::SetLocalServersRunApart(true);
        ComPtr<ITranslationEngine3> engine;
        ComPtr<IClassFactory> factory;
        ComPtr<IXlateHelper4> helper;
        // The order matters: the registration must have finished with exit code 0 before
        // CreateInstance looks the engine up, and || stops at the first failure. A failure goes on
        // to the clean-up below instead of returning.
        if (posix_spawn(&child, MV_ENGINE_PROGRAM, nullptr, nullptr, argv, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            FAILED(CreateInstance(u"PiloEngine.TranslationEngine", CLSCTX_LOCAL_SERVER, &engine)) ||
            FAILED(helper::GetHelperClassObject(CLSID_XlateHelper, IID_IClassFactory,
                                                factory.ReleaseAndGetVoidAddressOf())) ||
            FAILED(factory->CreateInstance(nullptr, IID_IXlateHelper4, helper.ReleaseAndGetVoidAddressOf()))) {
            state.SkipWithError("no engine or helper");
        } else {
            helper->SetCurrentEngine(engine.As<IDispatch>().Get());
            body(helper.Get());
            helper->StopTranslate();
        }
        com::SetLocalServersRunApart(false);
    }
    // The block above has released engine, factory and helper by now, as COM pointers must go
    // before the apartment closes.
    CoUninitialize();
    std::filesystem::remove_all(folder);
}

void HelperIntoEmptyFilter(benchmark::State& state) {
    WithHelper(state, [&](IXlateHelper4* helper) {
        const std::u16string text = Sentences();
        for (auto _ : state) {
            ComPtr<EmptyFilter> filter = MakeComObject<EmptyFilter>(text);
            // EmptyFilter has three DispatchImpl bases, so the cast names the one to pass. The
            // comparison is with S_OK itself, so S_FALSE counts as a failed start as well.
            if (helper->StartTranslate(static_cast<atl::DispatchImpl<ITranslationSource>*>(filter.Get())) != S_OK) {
                state.SkipWithError("the run did not start");
                break;
            }
            PumpUntil([&] { return filter->ended; });
            if (filter->sentences < kSentences) state.SkipWithError("sentences went missing");
        }
    });
}
// Real time is used because the engine works in another process while this thread waits; its own
// CPU time would miss that work.
BENCHMARK(HelperIntoEmptyFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The helper alone for the twenty sentences of the pop-up click benchmark,
// the engine warmed by a first run: what the bar adds is measured against it.
void HelperOfTwentySentences(benchmark::State& state) {
    WithHelper(state, [&](IXlateHelper4* helper) {
        const std::u16string text = Sentences(20);
        const auto run = [&] {
            ComPtr<EmptyFilter> filter = MakeComObject<EmptyFilter>(text);
            if (helper->StartTranslate(static_cast<atl::DispatchImpl<ITranslationSource>*>(filter.Get())) != S_OK) {
                return false;
            }
            PumpUntil([&] { return filter->ended; });
            return filter->sentences == 20;
        };
        if (!run()) return state.SkipWithError("the first run failed");
        for (auto _ : state) {
            if (!run()) {
                state.SkipWithError("sentences went missing");
                break;
            }
        }
    });
}
// Each repetition enters the function anew, so each gets its own helper and warm-up run before its
// single timed run; the report gives aggregates such as the median of the five.
BENCHMARK(HelperOfTwentySentences)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void HelperIntoSession(benchmark::State& state) {
    WithHelper(state, [&](IXlateHelper4* helper) {
        const std::u16string text = Sentences();
        ComPtr<QuietBar> bar = MakeComObject<QuietBar>();
        for (auto _ : state) {
            ComPtr<TranslationSession> session = MakeComObject<TranslationSession>(bar.Get());
            session->Prepare(u"English to Japanese", text, u"Serif", u"Serif", 10, 10, kSideBySide,
                             TranslationSession::kWholeText);
            // The bar is shared by the iterations and still holds true from the run before;
            // without the reset PumpUntil would return at once.
            bar->ended = false;
            if (helper->StartTranslate(static_cast<atl::DispatchImpl<ITranslationSource>*>(session.Get())) != S_OK) {
                state.SkipWithError("the run did not start");
                break;
            }
            PumpUntil([&] { return bar->ended; });
            if (session->Records().size() < static_cast<std::size_t>(kSentences))
                state.SkipWithError("sentences went missing");
            session->Detach();
        }
    });
}
BENCHMARK(HelperIntoSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
