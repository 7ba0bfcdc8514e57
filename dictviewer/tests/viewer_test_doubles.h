#pragma once
// Doubles of the components the viewer finds by ProgID, registered as class
// objects of the test process: a scripted engine locator, a helper that
// hands out one recognisable engine object per pair, and a scripted
// dictionary control that records what it is given.

#include <map>
#include <string>
#include <vector>

#include "interfaces/dictcontrol.h"
#include "interfaces/dictcontrol_dispatch.h"
#include "interfaces/locator.h"
#include "interfaces/locator_dispatch.h"
#include "interfaces/tzhelper.h"
#include "interfaces/tzhelper_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_ptr.h"

namespace mv::dictviewer::testing {

struct DoubleState {
    // Locator: the installed pairs, or the failure of LanguagePairs.
    std::vector<std::u16string> pairs;
    HRESULT locatorResult = S_OK;
    int locatorCalls = 0;
    // Helper: pairs it refuses.
    std::vector<std::u16string> refusedPairs;
    // Control: what LookupText answers; whether it finishes at once.
    HRESULT lookupResult = S_OK;
    bool finishAtOnce = false;
    // Every call, in order: "attach:<pair>", "lookup:<text>".
    std::vector<std::string> calls;
    ComPtr<ITransDictCallback> callback;  // the last one attached
    std::map<IDispatch*, std::string> enginePairs;
    std::map<std::string, ComPtr<IDispatch>> engines;
};

DoubleState& State();
void ResetState();

// Registers the doubles under their ProgIDs for this process; each returns
// the class-object cookie.
DWORD InstallLocatorDouble();
DWORD InstallHelperDouble();
DWORD InstallControlDouble();

// The engine object the helper double hands out for a pair.
IDispatch* EngineOfPair(const std::string& pair);

}  // namespace mv::dictviewer::testing
