// The engine stand-in as an in-process server library, for the programs
// that tests start in processes of their own.
#include "mailproxy/translate/testing/fake_engine.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return mv::mail::testing::GetFakeEngineClassObject(clsid, riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }
