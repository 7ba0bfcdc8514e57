#pragma once
// The server start of the common interface utility, which the example-sentence
// editor uses with its own script and object map: joins COM, runs a
// registration switch ("RegServer": the scripts and the type library;
// "UnregServer": the scripts' keys, the type library stays) or registers the
// class objects for multiple use by local-server clients.

#include <string>

#include "examples/applet/com_server_start.h"

namespace mv::commonui {

enum class ServerInitialisation {
    kServe,  // class objects registered: run the message loop
    kEnd,    // a registration switch ran, or COM could not be joined: end the start
};

ServerInitialisation InitialiseServer(applet::ComServer& server, const applet::ComServerDescription& description,
                                      const char* commandLine, const std::string& programPath);

}  // namespace mv::commonui
