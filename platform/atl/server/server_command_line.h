#pragma once
// The registration switches of a server program: "RegServer" or
// "UnregServer" after "-" or "/", in any case, and only as the last thing on
// the command line (a program path holding "-" or "/" does not hide it).

namespace mv {

enum class ServerSwitch { kNone, kRegServer, kUnregServer };

ServerSwitch FindServerSwitch(const char* commandLine);

}  // namespace mv
