/*
 * Starts the given COM server and reduces its result to serve or end, so every result other than
 * kServing ends the caller's start.
 */
#include "commonui/initialise_server.h"

namespace mv::commonui {

ServerInitialisation InitialiseServer(applet::ComServer& server, const applet::ComServerDescription& description,
                                      const char* commandLine, const std::string& programPath) {
    return server.Start(description, commandLine, programPath) == applet::ComServerStartResult::kServing
               ? ServerInitialisation::kServe
               : ServerInitialisation::kEnd;
}

}  // namespace mv::commonui
