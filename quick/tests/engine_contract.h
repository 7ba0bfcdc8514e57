#pragma once
// The engine's calling contract as the window relies on it, as one table of
// runs that is played against the engine double of the window's tests and
// against the real engine, so the double cannot drift from the engine: the
// engine reads the source until it gets the empty text, writes sentences that
// consume the source in order, and ends each run with one Done; a terminated
// run reports its cancellation with severity 2, code 7.
//
// ContractEngine is that double: it works in steps on this thread's event
// loop (so its calls arrive as incoming calls do), one sentence a step.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_ptr.h"

namespace mv::quick::contract {

struct ContractCase {
    const char* name;
    std::u16string text;
    bool terminate;         // terminated right after the start
    std::size_t sentences;  // written by a run that is not terminated
};

const std::vector<ContractCase>& ContractCases();

// What one run did, seen from its callbacks.
struct ContractRun {
    std::u16string read;            // everything read, in order
    bool readToEmpty = false;       // the last read gave the empty text
    std::size_t consumed = 0;       // source consumed by the writes
    std::vector<std::u16string> outputs;
    int dones = 0;
    int writesAfterDone = 0;
    std::vector<std::pair<LONG, LONG>> reports;  // severity, code
};

// Starts the case on the engine with its own callbacks and error object and
// serves the event loop and this thread's queue until Done (60 s at most).
ContractRun PlayContractCase(IDispatch* engine, const ContractCase& c);
// The contract's checks for the case, as test failures.
void CheckContract(const ContractCase& c, const ContractRun& run);

// What the double does besides the contract: error reports of its own
// (severity, code), given out one per step after the first sentence, and a
// start that fails.
struct ContractScript {
    std::vector<std::pair<LONG, LONG>> reports;
    HRESULT startResult = S_OK;
    int starts = 0;
    int terminations = 0;
};

// The engine double (ITranslationEngine3; its preferences answer every
// preference and validate everything).
ComPtr<IDispatch> MakeContractEngine(ContractScript& script);
ComPtr<IDispatch> MakeContractPreferences();

// Serves the Qt loop and this thread's message queue until the condition
// holds or the time is up; whether it holds.
bool ServeUntil(const std::function<bool()>& done, int milliseconds = 60000);

}  // namespace mv::quick::contract
