#include "engine/server/background_translation.h"

#include "engine/server/translation_run.h"
#include "engine/translator/mvejb_translator.h"
#include "platform/com/apartment.h"
#include "platform/com/marshal.h"
#include "platform/win32/sync.h"
#include "platform/win32/threads.h"

namespace mv {

namespace {

constexpr SIZE_T kWorkerStackSize = 65536;

DWORD BackgroundTranslationThreadProc(LPVOID parameter) {
    BackgroundTranslation::RunOnWorker(*static_cast<RunBlock*>(parameter));
    return 0;
}

ComPtr<IDispatch> DispatchOf(IUnknown* object) {
    ComPtr<IDispatch> dispatch;
    if (object) object->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    return dispatch;
}

}  // namespace

void RunBlock::RequestCancel() {
    std::lock_guard guard(chainLock);
    cancelRequested = true;
    if (chain) chain->RequestCancel();
}

void RunBlock::SetChain(MVEJBTranslator* live) {
    std::lock_guard guard(chainLock);
    chain = live;
    if (chain && cancelRequested) chain->RequestCancel();
}

HRESULT BackgroundTranslation::QueryInterface(REFIID riid, void** out) {
    using Default = atl::DispatchImpl<IBackgroundTranslation2>;
    return QueryInterfaceTable<Default, Via<IDispatch, Default>, atl::DispatchImpl<IBackgroundTranslation>,
                               ISupportErrorInfo>(this, riid, out);
}

BackgroundTranslation::~BackgroundTranslation() {
    std::unique_ptr<RunBlock> run;
    {
        std::lock_guard guard(lock_);
        run = std::move(run_);
    }
    DisposeRun(std::move(run), true);
}

void BackgroundTranslation::DisposeRun(std::unique_ptr<RunBlock> run, bool stop) {
    if (!run) return;
    if (stop) run->RequestCancel();
    if (run->thread) {
        WaitForSingleObject(run->thread, INFINITE);
        CloseHandle(run->thread);
    }
    for (int slot = RunBlock::kSlotCount - 1; slot >= 0; --slot) {
        run->objects[slot].Reset();
        run->streams[slot].Reset();
    }
}

HRESULT BackgroundTranslation::Terminate() {
    std::lock_guard guard(lock_);
    if (run_) run_->RequestCancel();
    return S_OK;
}

HRESULT BackgroundTranslation::get_Progress(INT* progress) {
    if (!progress) return E_POINTER;
    std::lock_guard guard(lock_);
    if (!run_) {
        *progress = -1;
        return S_OK;
    }
    std::lock_guard chainGuard(run_->chainLock);
    if (!run_->chain) return E_INVALIDARG;
    *progress = static_cast<INT>(run_->chain->BytesProcessed());
    return S_OK;
}

HRESULT BackgroundTranslation::get_Running(LONG* running) {
    if (!running) return E_POINTER;
    std::lock_guard guard(lock_);
    DWORD exitCode = 0;
    *running = run_ && run_->thread && GetExitCodeThread(run_->thread, &exitCode) && exitCode == STILL_ACTIVE ? 1 : 0;
    return S_OK;
}

HRESULT BackgroundTranslation::Start(IDispatch* preferences, IDispatch* source, IDispatch* sink,
                                     IDispatch* progress, IDispatch* errorInterface, IDispatch* startContext) {
    try {
        if (!preferences || !source || !sink) return E_INVALIDARG;
        std::lock_guard guard(lock_);
        if (run_ && run_->thread) {
            DWORD exitCode = 0;
            // One object, one live run: a second one would leave the first
            // unwatched and unstoppable.
            if (GetExitCodeThread(run_->thread, &exitCode) && exitCode == STILL_ACTIVE) return E_UNEXPECTED;
        }

        auto block = std::make_unique<RunBlock>();
        block->thread = CreateThread(nullptr, kWorkerStackSize, BackgroundTranslationThreadProc, block.get(),
                                     CREATE_SUSPENDED, nullptr);
        if (!block->thread) return E_INVALIDARG;

        IDispatch* const given[RunBlock::kSlotCount] = {preferences, source, sink, startContext, progress,
                                                         errorInterface};
        static constexpr RunBlock::Slot kMarshalOrder[] = {RunBlock::kPreferences, RunBlock::kSource,
                                                           RunBlock::kSink,        RunBlock::kStartContext,
                                                           RunBlock::kProgress,    RunBlock::kErrorInterface};
        for (RunBlock::Slot slot : kMarshalOrder) {
            if (!given[slot]) continue;
            const HRESULT marshalled = CoMarshalInterThreadInterfaceInStream(
                IID_IDispatch, given[slot], block->streams[slot].ReleaseAndGetAddressOf());
            if (FAILED(marshalled)) {
                // The worker leaves at once; nothing it was given is used.
                block->abandoned = true;
                ResumeThread(block->thread);
                DisposeRun(std::move(block), false);
                return marshalled;
            }
        }

        ResumeThread(block->thread);
        std::unique_ptr<RunBlock> finished = std::exchange(run_, std::move(block));
        DisposeRun(std::move(finished), false);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (HRESULT failure) {
        return failure;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT BackgroundTranslation::Start(IUnknown* preferences, IUnknown* source, IUnknown* sink, IUnknown* progress) {
    if (!preferences || !source || !sink) return E_INVALIDARG;
    ComPtr<IDispatch> errorInterface;
    {
        std::lock_guard guard(lock_);
        errorInterface = errorInterface_;
    }
    const ComPtr<IDispatch> progressDispatch = DispatchOf(progress);
    const ComPtr<IDispatch> sinkDispatch = DispatchOf(sink);
    const ComPtr<IDispatch> sourceDispatch = DispatchOf(source);
    const ComPtr<IDispatch> preferencesDispatch = DispatchOf(preferences);
    if (!sinkDispatch || !sourceDispatch || !preferencesDispatch) return E_INVALIDARG;
    return Start(preferencesDispatch.Get(), sourceDispatch.Get(), sinkDispatch.Get(), progressDispatch.Get(),
                 errorInterface.Get(), nullptr);
}

HRESULT BackgroundTranslation::get_TranslationContextResult(IDispatch** context) {
    if (!context) return E_POINTER;
    *context = nullptr;
    return S_OK;
}

HRESULT BackgroundTranslation::GetErrorInterface(IUnknown** errorInterface) {
    if (!errorInterface) return E_POINTER;
    std::lock_guard guard(lock_);
    *errorInterface = errorInterface_.Get();
    if (*errorInterface) (*errorInterface)->AddRef();
    return S_OK;
}

HRESULT BackgroundTranslation::SetErrorInterface(IUnknown* errorInterface) {
    ComPtr<IDispatch> kept = DispatchOf(errorInterface);
    std::lock_guard guard(lock_);
    errorInterface_.Swap(kept);
    return S_OK;
}

HRESULT BackgroundTranslation::InterfaceSupportsErrorInfo(REFIID riid) {
    return IsEqualGUID(riid, IidOf<IBackgroundTranslation>()) ? S_OK : S_FALSE;
}

void BackgroundTranslation::RunOnWorker(RunBlock& block) {
    if (block.abandoned) return;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        const auto unmarshal = [&block](RunBlock::Slot slot) {
            if (!block.streams[slot]) return;
            const HRESULT result = CoGetInterfaceAndReleaseStream(
                block.streams[slot].Detach(), IID_IDispatch, block.objects[slot].ReleaseAndGetVoidAddressOf());
            if (FAILED(result)) throw result;
        };
        for (RunBlock::Slot slot : {RunBlock::kPreferences, RunBlock::kSource, RunBlock::kSink,
                                    RunBlock::kStartContext, RunBlock::kProgress, RunBlock::kErrorInterface}) {
            unmarshal(slot);
        }
        if (!block.objects[RunBlock::kPreferences] || !block.objects[RunBlock::kSource] ||
            !block.objects[RunBlock::kSink]) {
            throw E_INVALIDARG;
        }
        RunReportingErrors(block);
    } catch (...) {
        // Reported where it happened; the client learns of it there.
    }
    try {
        if (block.objects[RunBlock::kProgress]) {
            ComPtr<ISimpleTranslationProgress> progress =
                block.objects[RunBlock::kProgress].As<ISimpleTranslationProgress>();
            if (progress) progress->Done(1);
        }
    } catch (...) {
    }
    for (int slot = 0; slot < RunBlock::kSlotCount; ++slot) {
        block.objects[slot].Reset();
        block.streams[slot].Reset();
    }
    CoUninitialize();
}

HRESULT MakeBackgroundTranslationObject(IDispatch** backgroundTranslation) {
    if (!backgroundTranslation) return E_POINTER;
    *backgroundTranslation = nullptr;
    try {
        ComPtr<BackgroundTranslation> made = MakeComObject<BackgroundTranslation>();
        return made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(backgroundTranslation));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace mv
