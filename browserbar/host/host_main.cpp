// PiloBrowserBarHost: the bar's native-messaging host, started by Chromium
// with the calling extension's origin as its first argument. Each open bar
// page holds one port, so one process serves one bar.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "browserbar/host/browser_band.h"
#include "browserbar/host/chromium_registration.h"
#include "browserbar/host/extension_origin.h"
#include "browserbar/host/native_host.h"
#include "platform/atl/server/server_command_line.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/module.h"

namespace {

// The bar library beside the host registers its classes and the suite's
// entries (the button group, the context-menu entries) itself.
bool ApplyBarLibrary(const std::filesystem::path& host, bool registering) {
    const std::string library = (host.parent_path() / "libPiloBrowserBar.so").string();
    const HMODULE module = LoadLibraryA(library.c_str());
    if (!module) {
        std::fprintf(stderr, "PiloBrowserBarHost: %s cannot be loaded\n", library.c_str());
        return false;
    }
    using Entry = HRESULT (*)();
    const auto entry = reinterpret_cast<Entry>(
        GetProcAddress(module, registering ? "DllRegisterServer" : "DllUnregisterServer"));
    if (!entry || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
    const HRESULT result = entry();
    CoUninitialize();
    return SUCCEEDED(result);
}

}  // namespace

int main(int argc, char** argv) {
    namespace bar = mv::browserbar::host;
    // The add-in manager registers the bar into the user's Chromium through the host itself.
    mv::ServerSwitch found = argc == 2 ? mv::FindServerSwitch(argv[1]) : mv::ServerSwitch::kNone;
    if (found == mv::ServerSwitch::kRegServer) {
        std::error_code error;
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return 1;
        if (!ApplyBarLibrary(self, true)) return 1;
        return bar::RegisterIntoChromium(bar::UserChromiumFolders(), MV_BAR_EXTENSION_CRX, self) ? 0 : 1;
    }
    if (found == mv::ServerSwitch::kUnregServer) {
        // Removal goes on past a failure; what is already gone is none.
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        const bool suiteRemoved = !error && ApplyBarLibrary(self, false);
        const bool chromiumRemoved = bar::UnregisterFromChromium(bar::UserChromiumFolders());
        return suiteRemoved && chromiumRemoved ? 0 : 1;
    }
    // Only our extension may start the host; web pages never reach it.
    if (argc < 2 || std::string_view(argv[1]) != bar::kExtensionOrigin) {
        std::fprintf(stderr, "PiloBrowserBarHost: not started by the bar's extension\n");
        return 2;
    }
    // The main thread is the band's apartment; the engine runs in its own process.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    mv::com::SetLocalServersRunApart(true);
    int code = 0;
    {
        std::unique_ptr<bar::BrowserBand> band;
        bar::NativeHost host(
            STDIN_FILENO, STDOUT_FILENO, [&band](bar::NativeHost&, const Json::Value& message) { band->Serve(message); },
            [&band](UINT message) { band->OnBandMessage(message); });
        band = std::make_unique<bar::BrowserBand>(host);
        code = host.Run();
        // The page's end: the run stops (the engine is told) and the band closes.
        band->Close();
        band.reset();
    }
    CoUninitialize();
    // The reader thread may still sit in read(): end without running static
    // destructors under it (frames go out by write(), nothing is buffered).
    std::fflush(nullptr);
    _exit(code);
}
