#include "engine/server/engine_server_module.h"

#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/win32/messages.h"

namespace mv {

EngineServerModule& EngineServerModule::Instance() {
    // Never destroyed: objects released during process exit may still unlock it.
    static EngineServerModule* module = new EngineServerModule();
    return *module;
}

namespace {
// Made while the program starts, so that it is the process's module that the
// class factory's LockServer finds.
[[maybe_unused]] EngineServerModule& startupModule = EngineServerModule::Instance();
}  // namespace

void EngineServerModule::OnLastUnlock() {
    const DWORD mainThread = MainThreadId();
    // Without a loop nothing is to end, and the class objects are the host's.
    if (mainThread == 0) return;
    if (SuspendClassObjects() != S_OK) return;
    PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
}

void InitializeComApartment(void* reserved, DWORD apartmentFlags) {
    static_cast<void>(CoInitializeEx(reserved, apartmentFlags));
}

HRESULT SuspendClassObjects() { return CoSuspendClassObjects(); }

}  // namespace mv
