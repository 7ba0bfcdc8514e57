/*
 * Runs the engine process from its command line to its exit code. After joining COM and preparing
 * the main thread's message queue, it either performs one registration switch and returns its
 * HRESULT, or registers the class object and pumps messages. The main thread id held by the server
 * module links the two sides: while it is set, the last unlock can post the WM_QUIT that ends the
 * loop.
 */
#include "engine/server/engine_server.h"

#include <string>

#include "engine/server/engine_registration.h"
#include "engine/server/engine_server_module.h"
#include "platform/atl/server/server_command_line.h"
#include "engine/server/translation_engine.h"
#include "interfaces/engine.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/threads.h"

namespace mv {

namespace {

void Serve(const std::function<void()>& whileServing) {
    // Failures here are not reported: without a class object no client
    // reaches the server, and only WM_QUIT ends it.
    static_cast<void>(RegisterEngineTypeLibrary(ModuleFileName(nullptr)));
    DWORD cookie = 0;
    HRESULT registered = E_FAIL;
    {
        // The block drops this function's own reference to the factory before the loop; COM holds
        // one until the class object is revoked.
        ComPtr<IClassFactory> factory = atl::ClassFactory<TranslationEngine>::Create();
        registered = CoRegisterClassObject(CLSID_TranslationEngine, factory.Get(), CLSCTX_LOCAL_SERVER,
                                           REGCLS_MULTIPLEUSE, &cookie);
    }
    if (whileServing) whileServing();
    // GetMessageA returns 0 for WM_QUIT and -1 for an error, so the test for a positive result
    // ends the loop on either.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    if (SUCCEEDED(registered)) CoRevokeClassObject(cookie);
}

}  // namespace

int RunEngineServer(const char* commandLine, const std::function<void()>& whileServing) {
    InitializeComApartment(nullptr, COINIT_MULTITHREADED);
    EngineServerModule& module = EngineServerModule::Instance();
    // The queue exists before any object can post WM_QUIT to it.
    MSG ignored;
    PeekMessageA(&ignored, nullptr, 0, 0, PM_NOREMOVE);
    module.SetMainThreadId(GetCurrentThreadId());

    int exitCode = 0;
    switch (FindServerSwitch(commandLine)) {
        case ServerSwitch::kUnregServer:
            exitCode = UnregisterEngine(ModuleFileName(nullptr));
            break;
        case ServerSwitch::kRegServer:
            exitCode = RegisterEngine(ModuleFileName(nullptr));
            break;
        case ServerSwitch::kNone:
            Serve(whileServing);
            break;
    }
    // With the id back at 0, a last unlock during CoUninitialize posts no WM_QUIT.
    module.SetMainThreadId(0);
    CoUninitialize();
    return exitCode;
}

int WinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/, int /*showCommand*/) {
    // The process's command line starts with the program's path, which WinMain's own parameter
    // leaves out.
    return RunEngineServer(GetCommandLineA());
}

}  // namespace mv
