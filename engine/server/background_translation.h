#pragma once
// BackgroundTranslation: one translation on a worker thread (one of the
// long-lived translation workers). Start hands the client's objects to the
// worker through inter-thread marshalling; the worker runs the translation
// and tells the progress object Done (once, whatever happened). Terminate
// stops the run, Progress tells how far it got, and releasing the object
// stops the run and waits until the worker is through with it.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "engine/server/engine_server_module.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/com/stream.h"

namespace mv {

class MVEJBTranslator;

// One started run. The worker owns everything but the chain pointer, which
// other threads read under chainLock; the worker clears it under the same
// lock before the chain is torn down.
struct RunBlock {
    enum Slot { kPreferences, kSource, kSink, kStartContext, kProgress, kErrorInterface, kSlotCount };

    std::mutex chainLock;
    MVEJBTranslator* chain = nullptr;
    // Set by a stop request; a chain built afterwards stops at once.
    bool cancelRequested = false;
    ComPtr<IStream> streams[kSlotCount];
    ComPtr<IDispatch> objects[kSlotCount];

    // Under chainLock: asks the live chain to stop, or the next one.
    void RequestCancel();
    // Publishes (or clears) the live chain.
    void SetChain(MVEJBTranslator* live);

    // From handing the run to a worker until the worker is through with it.
    bool Running();
    void MarkStarted();
    // The worker's last touch of the block.
    void MarkFinished();
    void WaitUntilFinished();

private:
    std::mutex stateLock_;
    std::condition_variable finished_;
    bool running_ = false;
};

class BackgroundTranslation final
    : public ComObject<atl::DispatchImpl<IBackgroundTranslation2>, atl::DispatchImpl<IBackgroundTranslation>,
                       ISupportErrorInfo> {
public:
    BackgroundTranslation() = default;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // Both interfaces
    HRESULT Terminate() override;
    HRESULT get_Progress(INT* progress) override;
    HRESULT get_Running(LONG* running) override;

    // IBackgroundTranslation2
    HRESULT Start(IDispatch* preferences, IDispatch* source, IDispatch* sink, IDispatch* progress,
                  IDispatch* errorInterface, IDispatch* startContext) override;
    HRESULT get_TranslationContextResult(IDispatch** context) override;

    // IBackgroundTranslation
    HRESULT Start(IUnknown* preferences, IUnknown* source, IUnknown* sink, IUnknown* progress) override;
    HRESULT GetErrorInterface(IUnknown** errorInterface) override;
    HRESULT SetErrorInterface(IUnknown* errorInterface) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // The worker's body, on the worker thread.
    static void RunOnWorker(RunBlock& block);

protected:
    ~BackgroundTranslation() override;

private:
    // Stops (when asked to), waits for and frees a run.
    static void DisposeRun(std::unique_ptr<RunBlock> run, bool stop);

    EngineServerLock serverLock_;
    std::mutex lock_;
    std::unique_ptr<RunBlock> run_;
    ComPtr<IDispatch> errorInterface_;
};

// The maker that StartTranslation uses: a new BackgroundTranslation.
HRESULT MakeBackgroundTranslationObject(IDispatch** backgroundTranslation);

}  // namespace mv
