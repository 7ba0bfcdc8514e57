#pragma once
// A stand-in for the add-in line's engine and the engine-preferences
// component, registered in the calling process under their ProgIDs so that
// Tenzo2000Engine reaches them through ordinary activation.
#include <functional>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/win32/errors.h"
#include "platform/win32/types.h"

namespace mv::mail::testing {

struct FakeEngineState {
    // The translation of a text; the default puts "訳" before it.
    std::function<HRESULT(const std::u16string& source, std::u16string& translation)> translate;
    HRESULT createPreferencesComponent = S_OK;
    HRESULT getPreferences = S_OK;
    // Off for benchmarks: the lists below would grow with every translation,
    // and their upkeep would be measured as the proxy's own work.
    bool record = true;
    // What happened.
    int enginesMade = 0;
    int enginesAlive = 0;
    int componentsMade = 0;
    std::vector<std::u16string> sources;
    // The "HTML" preference at each translation ("" when never set).
    std::vector<std::u16string> htmlAtCall;
};

FakeEngineState& FakeEngine();

// The class objects of both classes, as an in-process library hands them out.
HRESULT GetFakeEngineClassObject(REFCLSID clsid, REFIID riid, void** object);
// Registers both classes as the in-process library at `libraryPath`
// (libmv_fake_mail_engine.so) with their ProgIDs, for programs the tests start.
void RegisterFakeEngineLibrary(const std::string& libraryPath);

// Registers both classes and their ProgIDs; Uninstall revokes the class objects.
class FakeEngineInstallation {
public:
    FakeEngineInstallation();
    ~FakeEngineInstallation();
    FakeEngineInstallation(const FakeEngineInstallation&) = delete;
    FakeEngineInstallation& operator=(const FakeEngineInstallation&) = delete;

private:
    DWORD engineCookie_ = 0;
    DWORD componentCookie_ = 0;
};

}  // namespace mv::mail::testing
