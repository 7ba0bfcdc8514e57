#pragma once
// What the mail proxy's server library offers its thin program.

#include <string>

extern "C" int PiloMailProxyProgramMain(int argc, char** argv);

namespace mv::mail {

// Runs the program on the main thread; arguments: the command line after
// the program name.
int RunProgram(const std::string& arguments);

}  // namespace mv::mail
