// The exports of the common interface utility's server library: the class
// object that in-process activation asks for, and the program's entry.

#include "commonui/common_interface.h"
#include "commonui/common_ui_app.h"
#include "commonui/program/common_ui_program_entry.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_CommonInterface) return CLASS_E_CLASSNOTAVAILABLE;
    return mv::commonui::MakeCommonInterfaceFactory()->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return mv::commonui::CPiloCommonUIApp::Instance().Locks() == 0 ? S_OK : S_FALSE; }

MV_EXPORT int CommonUIProgramMain(int argc, char** argv) { return mv::commonui::RunCommonUI(argc, argv); }
