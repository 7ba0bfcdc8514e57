#include "examples/engine/exm_engine_server.h"

#include <unistd.h>

#include "examples/applet/registry_helpers.h"
#include "examples/engine/exm_engine.h"
#include "examples/engine/shutdown_monitor.h"
#include "interfaces/exmengine_dispatch.h"
#include "platform/com/activation.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/threads.h"

namespace mv::examples {
namespace {

constexpr WORD kAppIdScript = 100;
constexpr WORD kClassScript = 101;

// Made while the program starts, so that it is the process's current module.
[[maybe_unused]] ExmEngineModule& startupModule = ExmEngineModule::Instance();

}  // namespace

ExmEngineModule& ExmEngineModule::Instance() {
    // Never destroyed: objects released while the process ends may still unlock it.
    static ExmEngineModule* module = new ExmEngineModule();
    return *module;
}

void ExmEngineModule::SetMonitor(ShutdownMonitor* monitor) { monitor_.store(monitor); }

void ExmEngineModule::OnLastUnlock() {
    if (ShutdownMonitor* monitor = monitor_.load()) monitor->Signal();
}

const applet::ComServerDescription& ExmEngineServerDescription() {
    static const applet::ComServerDescription description = [] {
        applet::ComServerDescription d;
        d.scripts = {kAppIdScript, kClassScript};
        // The scripts live beside this code: in the server library, not the thin program.
        d.resources = ThisModule();
        d.typeLibrary = &interfaces::kPILOEXAMPLEENGINELib;
        d.objects = {{CLSID_EWExmEngine, &MakeExmEngineClassFactory}};
        return d;
    }();
    return description;
}

int RunExampleEngine(int argc, char** argv) {
    SetCommandLine(argc, argv);
    ExmEngineModule& module = ExmEngineModule::Instance();
    applet::ComServer server;
    switch (server.Start(ExmEngineServerDescription(), GetCommandLineA(), ModuleFileName(nullptr))) {
        case applet::ComServerStartResult::kFailed:
            return 1;
        case applet::ComServerStartResult::kSwitchDone:
            return SUCCEEDED(server.SwitchResult()) ? 0 : static_cast<int>(server.SwitchResult());
        case applet::ComServerStartResult::kServing:
            break;
    }
    const DWORD mainThread = GetCurrentThreadId();
    {
        ShutdownMonitor monitor([&module] { return static_cast<long>(module.LockCount()); },
                                [mainThread] { PostThreadMessageA(mainThread, WM_QUIT, 0, 0); });
        module.SetMonitor(&monitor);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        module.SetMonitor(nullptr);
    }
    CoSuspendClassObjects();
    // Calls still under way finish before COM is left.
    ::usleep(500 * 1000);
    server.Exit();
    return 0;
}

}  // namespace mv::examples
