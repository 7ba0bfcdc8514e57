// PiloBrowserBarHost: the bar's native-messaging host, started by Chromium
// with the calling extension's origin as its first argument. Each open bar
// page holds one port, so one process serves one bar.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "browserbar/host/chromium_registration.h"
#include "browserbar/host/extension_origin.h"
#include "browserbar/host/native_host.h"
#include "platform/atl/server/server_command_line.h"

namespace {

using mv::browserbar::host::NativeHost;

// The bar's layout by the page's name for it; -1 for no bar of ours.
int LayoutOf(const Json::Value& bar) {
    if (bar == "vertical") return 0;
    if (bar == "horizontal") return 1;
    return -1;
}

void Serve(NativeHost& host, const Json::Value& message) {
    const std::string kind = message["kind"].asString();
    if (kind == "open") {
        int layout = LayoutOf(message["bar"]);
        if (layout < 0) return;
        Json::Value answer(Json::objectValue);
        answer["kind"] = "opened";
        answer["layout"] = layout;
        host.Send(answer);
    }
    // Unknown kinds come from a newer page: ignored.
}

}  // namespace

int main(int argc, char** argv) {
    namespace bar = mv::browserbar::host;
    // Setup registers the bar into Chromium through the host itself.
    mv::ServerSwitch found = argc == 2 ? mv::FindServerSwitch(argv[1]) : mv::ServerSwitch::kNone;
    if (found == mv::ServerSwitch::kRegServer) {
        std::error_code error;
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return 1;
        return bar::RegisterIntoChromium(bar::SystemChromiumFolders(), MV_BAR_EXTENSION_DIR, self) ? 0 : 1;
    }
    if (found == mv::ServerSwitch::kUnregServer) {
        return bar::UnregisterFromChromium(bar::SystemChromiumFolders()) ? 0 : 1;
    }
    // Only our extension may start the host; web pages never reach it.
    if (argc < 2 || std::string_view(argv[1]) != bar::kExtensionOrigin) {
        std::fprintf(stderr, "PiloBrowserBarHost: not started by the bar's extension\n");
        return 2;
    }
    NativeHost host(STDIN_FILENO, STDOUT_FILENO, Serve);
    int code = host.Run();
    // The reader thread may still sit in read(): end without running static
    // destructors under it (frames go out by write(), nothing is buffered).
    std::fflush(nullptr);
    _exit(code);
}
