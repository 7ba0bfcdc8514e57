// From activation of "PiloCommonUI.Interface" (a new server process) to its
// first GetHwnd answer, and from the last release to the process's end.
// Runs on a registry and COM runtime folder of its own.

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "interfaces/commonui.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sets up the private environment on the first call and returns its base folder on that and later
// calls. The variables are set before the server registers itself and before COM is initialised,
// so both see the new folders.
std::string RuntimeFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/mv-commonui-bench-XXXXXX";
        const std::string base = mkdtemp(pattern);
        std::filesystem::create_directories(base + "/registry");
        // The COM runtime folder is made by COM itself, open to this user only.
        setenv("MEROVANCE_REGISTRY", (base + "/registry").c_str(), 1);
        setenv("MEROVANCE_COM_RUNTIME", (base + "/com").c_str(), 1);
        // The child started by std::system inherits the environment, so the server writes its
        // registration into the registry folder set just above.
        const std::string command = std::string(MV_BINARY_DIR) + "/bin/PiloCommonUI /RegServer";
        if (std::system(command.c_str()) != 0) std::abort();
        CoInitialize(nullptr);
        mv::com::SetLocalServersRunApart(true);
        return base;
    }();
    return folder;
}

// Tells whether a server process is up by trying to connect to its Unix socket in the COM runtime
// folder. The probe sends nothing and closes its connection at once.
bool Listening() {
    const std::string path = RuntimeFolder() + "/com/{374375B6-0615-40E4-BD2E-73DA2F89FE76}";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has 72 characters (29 for the folder, 5 for "/com/", 38 for the GUID with braces),
    // which fits the 108 bytes of sun_path on Linux. The zero-initialised rest ends the string.
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // A missing socket file and a file that nobody listens on both make connect fail, so both
    // count as no server.
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Polls with a pause of 1 ms, so an end is noticed up to about that much late. There is no time
// limit: it returns when a probe fails.
void WaitForEnd() {
    while (Listening()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Returns an interface whose one reference the caller must release. A failed activation ends the
// whole benchmark program.
IAppletInterface2* Activate() {
    IAppletInterface2* applet = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CommonInterface, nullptr, CLSCTX_LOCAL_SERVER, IID_IAppletInterface2,
                                reinterpret_cast<void**>(&applet)))) {
        std::abort();
    }
    return applet;
}

void BM_ActivationToFirstGetHwnd(benchmark::State& state) {
    RuntimeFolder();
    for (auto _ : state) {
        // The server of the round before must be gone, or this activation could reach a process
        // that is already running. In the first round nothing listens yet and the wait ends at
        // once.
        WaitForEnd();
        const auto start = Clock::now();
        IAppletInterface2* applet = Activate();
        LONG hwnd = -1;
        applet->GetHwnd(&hwnd);
        // The time is taken before Release, so the shutdown of the server stays out of this
        // figure.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        applet->Release();
    }
}
// With manual time just the values given to SetIterationTime count, so the waits between rounds
// are left out.
BENCHMARK(BM_ActivationToFirstGetHwnd)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_EndAfterLastRelease(benchmark::State& state) {
    RuntimeFolder();
    for (auto _ : state) {
        WaitForEnd();
        IAppletInterface2* applet = Activate();
        // The clock starts when the server is already up, so the figure covers the release and the
        // wait until its socket stops answering.
        const auto start = Clock::now();
        applet->Release();
        WaitForEnd();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_EndAfterLastRelease)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
