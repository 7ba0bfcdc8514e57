#pragma once
// One page through the engine's background translation: the engine reads
// the page from the source and writes into the sink while the connection
// thread waits for its Done, dispatching messages. Errors the engine logs
// become texts in the user-interface language, for the page's trailer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/sync_event.h"
#include "platform/win32/types.h"

namespace mv::webproxy {

// A run that failed, with the error texts logged up to then.
struct ExceptionFromEngine {
    std::u16string text;
};

// Sets the run's event when the engine is done. The event lives with this
// object, so that a Done arriving after the run gave up finds it still there.
class Progress final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    // -1: the engine need not report bytes.
    HRESULT get_NotificationFrequency(float* frequency) override;
    HRESULT NoteBytesProcessed(int) override;
    HRESULT Done(LONG terminatedNormally) override;

    HANDLE Event() { return event_.Handle(); }
    std::uint64_t Calls() const { return calls_; }

private:
    SyncEvent event_;
    std::atomic<std::uint64_t> calls_{0};
};

// Collects the texts of the errors the engine logs; cancels (severity 2)
// and notes (severity 1) leave none. The engine calls from one thread, and
// the run reads the texts only after Done.
class ProxyErrorLogger final : public atl::DispatchObject<atl::DispatchImpl<ITranslationError>> {
public:
    HRESULT LogError(LONG severityCode, LONG errorCode, VARIANT arg1, VARIANT arg2, VARIANT arg3, VARIANT arg4,
                     BSTR messageSummary) override;

    const std::u16string& Messages() const { return messages_; }
    std::uint64_t Calls() const { return calls_; }

private:
    std::u16string messages_;
    std::atomic<std::uint64_t> calls_{0};
};

// How long an engine may stay silent (no call on the progress, the logger,
// or what `engineCalls` counts: the source's reads and the sink's writes)
// before the run counts as failed, so a crashed engine cannot hold a
// connection for ever.
struct RunWatch {
    DWORD silenceMilliseconds = 120000;
    std::function<std::uint64_t()> engineCalls;
    // Told the background-translation object as soon as the engine gave it,
    // for a stop that may come from another thread during the wait.
    std::function<void(IDispatch*)> started;
};

// Runs the page and returns once the engine called Done; appends the logged
// error texts to errorText. The engine's background-translation object is
// left in `background` (to stop the run with). Throws ExceptionFromEngine,
// also when the engine stays silent longer than the watch allows.
void TranslateInBackgroundAndWait(IDispatch* engine, IDispatch* source, ITranslationSink* sink,
                                  std::u16string& errorText, ComPtr<IDispatch>& background,
                                  const RunWatch& watch = {});

}  // namespace mv::webproxy
