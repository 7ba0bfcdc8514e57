// libFuzzer target over what Chromium's side may send the bar's host: one
// frame's bytes as a message, its reported frames, the menu its right-click
// report asks for, and the display parts of its text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "browserbar/host/bar_menus.h"
#include "browserbar/host/display_parts.h"
#include "browserbar/host/frame_selection.h"
#include "browserbar/host/native_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mv::browserbar::host;
    std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value message;
    if (ParseMessage(text, message)) {
        PickSelection(message["frames"]);
        // Every menu goes out as one frame.
        const Json::Value menu = ContextMenu(ViewStateOf(message), static_cast<long>(size));
        if (SerializeMessage(menu).size() > kMaxOutgoingFrame) __builtin_trap();
        WordMenu(message["kind"].asString(), {text.substr(0, 64)});
        // Small frames put part boundaries everywhere.
        for (const auto& part : DisplayParts(message["kind"].asString(), text, 96)) {
            if (!IsValidUtf8(part["part"].asString())) __builtin_trap();
        }
    }
    return 0;
}
