#include "touch/jetrans/je_engine_server.h"

#include <atomic>

#include "examples/applet/com_server_start.h"
#include "examples/applet/version_strings.h"
#include "platform/atl/server/class_factory.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/apartment.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"
#include "platform/win32/module.h"
#include "touch/jetrans/je_translation_engine.h"

namespace mv::jetrans {
namespace {

constexpr WORD kServerScript = 101;

// The server's lock count; the last unlock ends the serving loop.
class JEServerModule final : public atl::ServerModule {
public:
    std::atomic<DWORD> mainThread{0};

protected:
    void OnLastUnlock() override {
        if (const DWORD thread = mainThread.load()) PostThreadMessageA(thread, WM_QUIT, 0, 0);
    }
};

JEServerModule& Module() {
    static JEServerModule module;
    return module;
}

}  // namespace

ComPtr<IClassFactory> MakeJETranslationEngineFactory() {
    Module();
    return atl::ClassFactory<JETranslationEngine>::Create();
}

LONG JEServerLockCount() { return Module().LockCount(); }

int RunJETransEngine(int argc, char** argv) {
    SetCommandLine(argc, argv);
    const char* commandLine = GetCommandLineA();
    applet::ComServerDescription description;
    description.scripts = {kServerScript};
    description.resources = ThisModule();
    description.objects = {{CLSID_JETranslationEngine, &MakeJETranslationEngineFactory}};
    JEServerModule& module = Module();
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    module.mainThread = GetCurrentThreadId();
    applet::ComServer server;
    const applet::ComServerStartResult start = server.Start(description, commandLine, applet::ProgramFilePath());
    int status = 0;
    if (start == applet::ComServerStartResult::kFailed) {
        status = 1;
    } else if (start == applet::ComServerStartResult::kSwitchDone) {
        status = SUCCEEDED(server.SwitchResult()) ? 0 : 1;
    } else if (applet::StartedByCom(commandLine)) {
        while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    }
    module.mainThread = 0;
    server.Exit();
    return status;
}

}  // namespace mv::jetrans
