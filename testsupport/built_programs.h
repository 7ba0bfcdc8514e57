#pragma once
// The programs and libraries of this build, for tests that run or register them.

#include <sys/types.h>

#include <string>
#include <vector>

namespace mv::testing {

// <build>/bin/<name>: MV_BINARY_DIR of the environment (set by CTest), else
// the build folder this test was compiled in.
std::string BuiltFile(const std::string& name);

// Runs <build>/bin/<program> with the arguments and this process's
// environment (so with its registry), waits for it and returns its exit
// status; -1 when it could not be started or did not exit normally.
int RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments);

// Starts <build>/bin/<program> with the arguments and this process's
// environment without waiting; -1 when it could not be started. See process_tools.h for waiting,
// registry exports and class checks.
pid_t SpawnBuiltProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace mv::testing
