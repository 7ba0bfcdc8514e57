// The exports of TZPickwell's server library: the class object that
// in-process activation asks for, and the program's entry.

#include "quick/pickwell/selection_watcher.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != mv::pickwell::CLSID_SelectionWatcher) return CLASS_E_CLASSNOTAVAILABLE;
    return mv::pickwell::MakeSelectionWatcherFactory()->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return mv::pickwell::PickwellLockCount() == 0 ? S_OK : S_FALSE; }

MV_EXPORT int PickwellProgramMain(int argc, char** argv) { return mv::pickwell::RunPickwell(argc, argv); }
