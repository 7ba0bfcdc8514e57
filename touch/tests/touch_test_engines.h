#pragma once
// A scripted engine and preference component for the touch window's tests,
// registered in the test's process under the ProgIDs the engine client asks
// for.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/ejprefs.h"
#include "interfaces/ejprefs_dispatch.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

#include <gtest/gtest.h>

class QApplication;

namespace mv::touch::testing {

struct EngineScript {
    // What StartTranslation writes to the sink, on the caller's thread.
    std::vector<std::pair<int, std::u16string>> sentences;
    std::vector<unsigned> ends;          // FindNextEndsTimed's answer, in characters
    std::function<void()> duringEnds;    // runs inside FindNextEndsTimed
    int starts = 0;
    int endSearches = 0;
    std::u16string lastText;             // what the source handed over
    int preferencesHandedIn = 0;         // calls of the component's slot 19
    int liveEngines = 0;                 // scripted engines not yet destroyed
};

// Registers a scripted engine under `engineProgId` and a component under
// `preferencesProgId`; both are revoked with the registration.
class ScriptedEngineRegistration {
public:
    ScriptedEngineRegistration(std::shared_ptr<EngineScript> script, const char* engineProgId,
                               const char* preferencesProgId);
    ~ScriptedEngineRegistration();

private:
    std::vector<DWORD> cookies_;
};

// A Qt application on the offscreen platform and the main thread in a
// single-threaded apartment, for each test; derived fixtures release their
// windows and objects in their own TearDown first.
class TouchQtTest : public ::testing::Test {
protected:
    TouchQtTest();
    ~TouchQtTest() override;
    void SetUp() override;
    void TearDown() override;

private:
    QApplication* app_ = nullptr;
};

// The ten word-entry arrays, with `shared` and `words` elements.
struct WordEntryArrays {
    WordEntryArrays(ULONG shared, ULONG sharedOther, ULONG words);
    ~WordEntryArrays();
    VARIANT v[10];
};

}  // namespace mv::touch::testing
