#pragma once
// The example-sentence engine program: a single-threaded apartment whose
// command line may ask for "RegServer" (scripts 100 and 101, the type
// library) or "UnregServer" (the scripts' keys; the type library stays).
// Otherwise it offers EWExmEngine to local-server clients for multiple use,
// runs its message loop until the shutdown monitor ends it, a second after
// the last object went, and leaves COM half a second after it stopped
// offering the class.

#include "examples/applet/com_server_start.h"
#include "platform/atl/server/server_module.h"

namespace mv::examples {

class ShutdownMonitor;

// Every engine object holds one lock; the last unlock signals the monitor.
class ExmEngineModule final : public atl::ServerModule {
public:
    static ExmEngineModule& Instance();
    void SetMonitor(ShutdownMonitor* monitor);

protected:
    void OnLastUnlock() override;

private:
    ExmEngineModule() = default;
    std::atomic<ShutdownMonitor*> monitor_{nullptr};
};

const applet::ComServerDescription& ExmEngineServerDescription();

// The program on the main thread; its exit code.
int RunExampleEngine(int argc, char** argv);

}  // namespace mv::examples
