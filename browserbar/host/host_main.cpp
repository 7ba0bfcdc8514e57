// PiloBrowserBarHost: the bar's native-messaging host, started by Chromium
// with the calling extension's origin as its first argument. Each open bar
// page holds one port, so one process serves one bar.

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "browserbar/host/extension_origin.h"
#include "browserbar/host/native_host.h"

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
    // Only our extension may start the host; web pages never reach it.
    if (argc < 2 || std::string_view(argv[1]) != mv::browserbar::host::kExtensionOrigin) {
        std::fprintf(stderr, "PiloBrowserBarHost: not started by the bar's extension\n");
        return 2;
    }
    NativeHost host(STDIN_FILENO, STDOUT_FILENO, Serve);
    return host.Run();
}
