/*
 * Carries one translation from a client's COM call to a worker thread and back. Start marshals the
 * client's interfaces into the streams of a fresh RunBlock, hands the block to a worker and keeps
 * it in run_; RunOnWorker turns the streams back into interfaces, translates and releases them.
 * lock_ guards run_ and the error interface, while the block's chainLock guards the live chain and
 * its state lock the running flag. Where lock_ and a block's lock are both needed, lock_ is taken
 * first. DisposeRun waits for the finish mark before it frees a block, because the worker holds
 * only a bare reference to it.
 */
#include "engine/server/background_translation.h"

#include "engine/server/translation_run.h"
#include "engine/server/translation_workers.h"
#include "engine/translator/mvejb_translator.h"
#include "platform/com/apartment.h"
#include "platform/com/marshal.h"

namespace mv {

namespace {

// Null in, or an object that refuses IDispatch, gives null out; callers test the result instead of
// an HRESULT.
ComPtr<IDispatch> DispatchOf(IUnknown* object) {
    ComPtr<IDispatch> dispatch;
    if (object) object->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    return dispatch;
}

}  // namespace

// The flag is set under the lock SetChain publishes under, so a stop reaches the chain whether it
// comes before or after the publishing.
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

bool RunBlock::Running() {
    std::lock_guard guard(stateLock_);
    return running_;
}

void RunBlock::MarkStarted() {
    std::lock_guard guard(stateLock_);
    running_ = true;
}

void RunBlock::MarkFinished() {
    // Told under the lock: the waiter cannot free the block before this returns.
    std::lock_guard guard(stateLock_);
    running_ = false;
    finished_.notify_all();
}

// Returns at once for a block that was never started, since running_ begins false; DisposeRun
// relies on this when marshalling fails.
void RunBlock::WaitUntilFinished() {
    std::unique_lock guard(stateLock_);
    finished_.wait(guard, [this] { return !running_; });
}

HRESULT BackgroundTranslation::QueryInterface(REFIID riid, void** out) {
    using Default = atl::DispatchImpl<IBackgroundTranslation2>;
    return QueryInterfaceTable<Default, Via<IDispatch, Default>, atl::DispatchImpl<IBackgroundTranslation>,
                               ISupportErrorInfo>(this, riid, out);
}

// The run is moved out under lock_ but waited for outside it, so the lock is not held for as long
// as the translation takes to stop.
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
    run->WaitUntilFinished();
    // After a run on the worker these slots are already empty; the loop matters for a block whose
    // start failed halfway.
    for (int slot = RunBlock::kSlotCount - 1; slot >= 0; --slot) {
        run->objects[slot].Reset();
        run->streams[slot].Reset();
    }
}

// Only asks for the stop and returns without waiting, so get_Running may still answer 1
// afterwards. With no run it does nothing and succeeds.
HRESULT BackgroundTranslation::Terminate() {
    std::lock_guard guard(lock_);
    if (run_) run_->RequestCancel();
    return S_OK;
}

// Answers -1 before the first successful Start, and E_INVALIDARG while a run exists but has no
// live chain, that is before the chain is published or after it is cleared.
HRESULT BackgroundTranslation::get_Progress(INT* progress) {
    if (!progress) return E_POINTER;
    std::lock_guard guard(lock_);
    if (!run_) {
        *progress = -1;
        return S_OK;
    }
    // Held across the read, so the worker cannot clear and tear down the chain while its byte
    // count is fetched.
    std::lock_guard chainGuard(run_->chainLock);
    if (!run_->chain) return E_INVALIDARG;
    *progress = static_cast<INT>(run_->chain->BytesProcessed());
    return S_OK;
}

// The flag drops after the progress object's Done call, so a client asking from inside Done still
// reads 1.
HRESULT BackgroundTranslation::get_Running(LONG* running) {
    if (!running) return E_POINTER;
    std::lock_guard guard(lock_);
    *running = run_ && run_->Running() ? 1 : 0;
    return S_OK;
}

HRESULT BackgroundTranslation::Start(IDispatch* preferences, IDispatch* source, IDispatch* sink,
                                     IDispatch* progress, IDispatch* errorInterface, IDispatch* startContext) {
    try {
        if (!preferences || !source || !sink) return E_INVALIDARG;
        std::lock_guard guard(lock_);
        // One object, one live run: a second one would leave the first
        // unwatched and unstoppable.
        if (run_ && run_->Running()) return E_UNEXPECTED;

        // The new block is built aside and run_ stays as it was until a worker accepts it, so a
        // failed start leaves the previous finished run in place.
        auto block = std::make_unique<RunBlock>();

        IDispatch* const given[RunBlock::kSlotCount] = {preferences, source, sink, startContext, progress,
                                                         errorInterface};
        static constexpr RunBlock::Slot kMarshalOrder[] = {RunBlock::kPreferences, RunBlock::kSource,
                                                           RunBlock::kSink,        RunBlock::kStartContext,
                                                           RunBlock::kProgress,    RunBlock::kErrorInterface};
        for (RunBlock::Slot slot : kMarshalOrder) {
            // An optional interface that is null leaves its stream empty, and the worker skips
            // that slot.
            if (!given[slot]) continue;
            const HRESULT marshalled = CoMarshalInterThreadInterfaceInStream(
                IID_IDispatch, given[slot], block->streams[slot].ReleaseAndGetAddressOf());
            if (FAILED(marshalled)) {
                DisposeRun(std::move(block), false);
                return marshalled;
            }
        }

        // Must come before the handover: a fast worker could finish first, and a later MarkStarted
        // would then leave the block running forever.
        block->MarkStarted();
        RunBlock* const started = block.get();
        if (!RunOnTranslationWorker([started] { RunOnWorker(*started); }, [started] { started->MarkFinished(); })) {
            // No worker took the block, so the mark is undone here; otherwise DisposeRun would
            // wait for a finish that never comes.
            block->MarkFinished();
            DisposeRun(std::move(block), false);
            return E_INVALIDARG;
        }
        // The earlier run was found not running above and lock_ has been held since, so disposing
        // of it does not block.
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

// Converts the arguments and uses the stored error interface. A progress object without IDispatch
// is dropped and the run goes on without it, while the other three are required.
HRESULT BackgroundTranslation::Start(IUnknown* preferences, IUnknown* source, IUnknown* sink, IUnknown* progress) {
    if (!preferences || !source || !sink) return E_INVALIDARG;
    ComPtr<IDispatch> errorInterface;
    {
        // Released before the other Start is called, which locks the same non-recursive mutex.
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

// Success comes with a null context, so callers must test the pointer and not just the HRESULT.
HRESULT BackgroundTranslation::get_TranslationContextResult(IDispatch** context) {
    if (!context) return E_POINTER;
    *context = nullptr;
    return S_OK;
}

HRESULT BackgroundTranslation::GetErrorInterface(IUnknown** errorInterface) {
    if (!errorInterface) return E_POINTER;
    std::lock_guard guard(lock_);
    *errorInterface = errorInterface_.Get();
    // The reference is added under lock_, so a concurrent SetErrorInterface cannot release the
    // object first.
    if (*errorInterface) (*errorInterface)->AddRef();
    return S_OK;
}

// Affects later starts through IBackgroundTranslation; a run under way keeps the interface it was
// given.
HRESULT BackgroundTranslation::SetErrorInterface(IUnknown* errorInterface) {
    ComPtr<IDispatch> kept = DispatchOf(errorInterface);
    std::lock_guard guard(lock_);
    // The old interface ends up in kept, which is destroyed after the guard, so its Release runs
    // outside lock_.
    errorInterface_.Swap(kept);
    return S_OK;
}

HRESULT BackgroundTranslation::InterfaceSupportsErrorInfo(REFIID riid) {
    return IsEqualGUID(riid, IidOf<IBackgroundTranslation>()) ? S_OK : S_FALSE;
}

void BackgroundTranslation::RunOnWorker(RunBlock& block) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        const auto unmarshal = [&block](RunBlock::Slot slot) {
            if (!block.streams[slot]) return;
            // The stream is detached because the call releases it itself; leaving it in the ComPtr
            // would release it twice.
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
    // Stands after the catch, so a failed translation still sends Done if the progress object was
    // unmarshalled. Its own try keeps a throwing client from skipping the cleanup below.
    try {
        if (block.objects[RunBlock::kProgress]) {
            ComPtr<ISimpleTranslationProgress> progress =
                block.objects[RunBlock::kProgress].As<ISimpleTranslationProgress>();
            if (progress) progress->Done(1);
        }
    } catch (...) {
    }
    // The interfaces belong to this thread's apartment and must be released before CoUninitialize.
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
        // QueryInterface adds the caller's reference; made drops its own on return.
        return made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(backgroundTranslation));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace mv
