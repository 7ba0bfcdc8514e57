// The exports of the example-sentence engine's server library: the class
// object that in-process activation asks for, and the program's entry.

#include "examples/engine/exm_engine.h"
#include "examples/engine/exm_engine_server.h"
#include "examples/engine/program/exm_engine_program_entry.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_EWExmEngine) return CLASS_E_CLASSNOTAVAILABLE;
    return mv::examples::MakeExmEngineClassFactory()->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() {
    return mv::examples::ExmEngineModule::Instance().LockCount() == 0 ? S_OK : S_FALSE;
}

MV_EXPORT int PiloExampleEngineProgramMain(int argc, char** argv) {
    return mv::examples::RunExampleEngine(argc, argv);
}
