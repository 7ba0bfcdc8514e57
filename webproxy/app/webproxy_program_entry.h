#pragma once
// What the proxy's server library offers its thin program.

#include <string>

extern "C" int WebProxyProgramMain(int argc, char** argv);

namespace mv::webproxy {

// Runs the program on the main thread with its main loop (the tray's when
// it can be shown); arguments: the command line after the program name.
int RunProgram(const std::string& arguments);

}  // namespace mv::webproxy
