// The exports of the stand-in engine's server library: the class object that
// in-process activation asks for, and the program's entry.

#include "touch/jetrans/je_engine_server.h"
#include "touch/jetrans/je_translation_engine.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != mv::jetrans::CLSID_JETranslationEngine) return CLASS_E_CLASSNOTAVAILABLE;
    return mv::jetrans::MakeJETranslationEngineFactory()->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return mv::jetrans::JEServerLockCount() == 0 ? S_OK : S_FALSE; }

MV_EXPORT int JETransEngineProgramMain(int argc, char** argv) { return mv::jetrans::RunJETransEngine(argc, argv); }
