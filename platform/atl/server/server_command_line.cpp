#include "platform/atl/server/server_command_line.h"

#include "platform/win32/text.h"

namespace mv {

ServerSwitch FindServerSwitch(const char* commandLine) {
    if (!commandLine) return ServerSwitch::kNone;
    for (const char* p = commandLine; *p; ++p) {
        if (*p != '-' && *p != '/') continue;
        // The switch is the whole rest of the line.
        if (lstrcmpiA(p + 1, "UnregServer") == 0) return ServerSwitch::kUnregServer;
        if (lstrcmpiA(p + 1, "RegServer") == 0) return ServerSwitch::kRegServer;
    }
    return ServerSwitch::kNone;
}

}  // namespace mv
