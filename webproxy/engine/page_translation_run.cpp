/*
 * Starts an engine's background translation and holds the calling thread until the engine's Done
 * sets an event. The progress object and the error logger are what the engine calls back; they
 * count its calls, and the wait loop adds the caller's own count to tell a slow engine from a
 * silent one. A failure during the run leaves as ExceptionFromEngine with the texts logged so far,
 * while a normal end appends them to the caller's text.
 */
#include "webproxy/engine/page_translation_run.h"

#include <algorithm>
#include <chrono>

#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "platform/win32/sync_event.h"
#include "webproxy/engine/engine_error_text.h"

namespace mv::webproxy {

namespace {

// One engine's interfaces, the newest it answers.
struct EngineInterfaceSet {
    explicit EngineInterfaceSet(IDispatch* engine) : dispatch(engine) {
        // An older interface is asked for only when the newer ones are missing, so at most one of
        // the three pointers is set. With none set, StartTranslation throws E_NOINTERFACE.
        engine3 = dispatch.As<ITranslationEngine3>();
        if (!engine3) engine2 = dispatch.As<ITranslationEngine2>();
        if (!engine3 && !engine2) engine1 = dispatch.As<ITranslationEngine>();
    }

    ComPtr<IDispatch> StartTranslation(IDispatch* source, ITranslationSink* sink, IDispatch* progress) {
        ComPtr<IDispatch> background;
        HRESULT result = E_NOINTERFACE;
        if (engine3) {
            // Null in the fourth place: this interface got its logger earlier through
            // put_ErrorInterface, while the older two take it as an argument here.
            result = engine3->StartTranslation(source, sink, progress, nullptr, background.ReleaseAndGetAddressOf());
        } else if (engine2) {
            result = engine2->StartTranslation(source, sink, progress, errorInterface.Get(),
                                               background.ReleaseAndGetAddressOf());
        } else if (engine1) {
            result = engine1->StartTranslation(source, sink, progress, errorInterface.Get(),
                                               background.ReleaseAndGetAddressOf());
        }
        if (FAILED(result)) throw result;
        return background;
    }

    ComPtr<IDispatch> dispatch;
    ComPtr<ITranslationEngine3> engine3;
    ComPtr<ITranslationEngine2> engine2;
    ComPtr<ITranslationEngine> engine1;
    ComPtr<IUnknown> errorInterface;  // for the older engines' StartTranslation
};

// Returns once the event is set; throws when the engine's calls stop for the
// watch's silence time, or at once when the engine's process is gone.
template <class Activity>
void WaitForDone(HANDLE event, IDispatch* engine, const RunWatch& watch, Activity activity) {
    using Clock = std::chrono::steady_clock;
    const auto silence = std::chrono::milliseconds(watch.silenceMilliseconds);
    // Waiting in slices of at most 250 ms lets the loop check the engine's process and the call
    // count in between. A limit of 120000 ms gives slices of 250 ms, a limit of 100 ms gives one
    // of 100 ms.
    const DWORD slice = std::min<DWORD>(watch.silenceMilliseconds, 250);
    std::uint64_t seen = activity();
    auto quietSince = Clock::now();
    for (;;) {
        const DWORD result = WaitPumpingMessages(1, &event, slice);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) return;
        if (result == WAIT_FAILED) throw E_FAIL;
        if (!CoIsHandlerConnected(engine)) throw RPC_E_DISCONNECTED;
        const std::uint64_t now = activity();
        // A changed count restarts the quiet period, so the limit bounds the gap between calls and
        // not the whole run: at 120000 ms, an engine that calls once every 100 seconds is never
        // given up.
        if (now != seen) {
            seen = now;
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince >= silence) {
            throw E_ABORT;
        }
    }
}

}  // namespace

HRESULT Progress::get_NotificationFrequency(float* frequency) {
    if (!frequency) return E_POINTER;
    *frequency = -1.0f;
    return S_OK;
}

HRESULT Progress::NoteBytesProcessed(int) {
    ++calls_;
    return S_OK;
}

// The argument is not looked at: whatever it says, the event is set and the wait ends. An
// exception must not cross the COM call, so it becomes E_FAIL.
HRESULT Progress::Done(LONG) {
    ++calls_;
    try {
        event_.Set();
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT ProxyErrorLogger::LogError(LONG severityCode, LONG errorCode, VARIANT arg1, VARIANT arg2, VARIANT arg3,
                                   VARIANT arg4, BSTR messageSummary) {
    // Counted before the severity is checked, so notes and cancels also show that the engine is
    // alive, though they leave no text.
    ++calls_;
    if (severityCode == 1 || severityCode == 2) return S_OK;
    try {
        // The text is in the ANSI code page, as everything narrow here.
        messages_ += ToWide(EngineErrorText(errorCode, arg1, arg2, arg3, arg4, BstrView(messageSummary)), CP_ACP);
    } catch (...) {
        // Out of memory: the error goes without its text.
    }
    return S_OK;
}

void TranslateInBackgroundAndWait(IDispatch* engine, IDispatch* source, ITranslationSink* sink,
                                  std::u16string& errorText, ComPtr<IDispatch>& background,
                                  const RunWatch& watch) {
    ComPtr<Progress> progress = MakeComObject<Progress>();
    const HANDLE event = progress->Event();
    ComPtr<ProxyErrorLogger> logger = MakeComObject<ProxyErrorLogger>();
    try {
        EngineInterfaceSet engines(engine);
        if (engines.engine3) {
            // The logger is in place before the start, so that errors logged from the first moment
            // are collected.
            const HRESULT result = engines.engine3->put_ErrorInterface(static_cast<ITranslationError*>(logger.Get()));
            if (FAILED(result)) throw result;
        } else {
            engines.errorInterface = static_cast<ITranslationError*>(logger.Get());
        }
        background = engines.StartTranslation(source, sink, static_cast<ISimpleTranslationProgress*>(progress.Get()));
        if (watch.started) watch.started(background.Get());
        WaitForDone(event, engine, watch, [&] {
            return progress->Calls() + logger->Calls() + (watch.engineCalls ? watch.engineCalls() : 0);
        });
    } catch (...) {
        // The cause, such as E_ABORT for silence or RPC_E_DISCONNECTED for a lost engine, is not
        // passed on. The caller gets only the logged texts, which may be empty.
        throw ExceptionFromEngine{logger->Messages()};
    }
    errorText += logger->Messages();
}

}  // namespace mv::webproxy
