// The exports of the mail proxy's server library: the class object that
// activation asks for when it loads the library beside the registered
// program, and the entry of that program.

#include <string>

#include "interfaces/mailproxy.h"
#include "mailproxy/app/com_pilo_mail_proxy.h"
#include "mailproxy/app/mail_proxy_program_entry.h"
#include "platform/win32/module.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_ComPiloMailProxy) return CLASS_E_CLASSNOTAVAILABLE;
    // One server object per process, however often it is asked for.
    static mv::ComPtr<IClassFactory>* factory = new mv::ComPtr<IClassFactory>(mv::mail::MakeMailProxyClassFactory());
    return (*factory)->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }

MV_EXPORT int PiloMailProxyProgramMain(int argc, char** argv) {
    mv::SetCommandLine(argc, argv);
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += std::string(i > 1 ? " " : "") + argv[i];
    return mv::mail::RunProgram(arguments);
}
