// The exports of the proxy's server library: the class object that
// activation asks for when it loads the library beside the registered
// program, and the entry of that program.

#include <mutex>
#include <string>

#include MV_WEBPROXY_LINE_HEADER
#include "platform/win32/module.h"
#include "platform/win32/session_end.h"
#include "webproxy/app/http_proxy_translation_app.h"
#include "webproxy/app/web_proxy_module.h"
#include "webproxy/app/webproxy_server.h"
#include "webproxy/app/webproxy_program_entry.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != mv::webproxy::line::AppClassId()) return CLASS_E_CLASSNOTAVAILABLE;
    // One application object per process, however often it is asked for.
    static mv::ComPtr<IClassFactory>* factory = new mv::ComPtr<IClassFactory>(mv::webproxy::MakeProxyAppClassFactory());
    return (*factory)->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }

MV_EXPORT int WebProxyProgramMain(int argc, char** argv) {
    // Before any thread exists, so that only the server's watcher takes SIGTERM.
    mv::BlockSessionEndSignal();
    mv::SetCommandLine(argc, argv);
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += std::string(i > 1 ? " " : "") + argv[i];
    return mv::webproxy::RunProgram(arguments);
}
