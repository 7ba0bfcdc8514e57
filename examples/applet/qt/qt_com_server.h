#pragma once
// The whole program of a Qt server that lives only for its clients: the
// registration switches, or, when COM started it, Qt's loop with COM's calls
// pumped into it until the module's last lock is gone. Local servers that
// the program itself creates run in their own processes. Exit status as
// RunComServerProgram's.

#include "examples/applet/com_server_start.h"

namespace mv::applet {

int RunQtComServerProgram(const ComServerDescription& description, ServingLoopModule& module, int argc, char** argv);

}  // namespace mv::applet
