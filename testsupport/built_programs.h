#pragma once
// The programs and libraries of this build, for tests that run or register them.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <set>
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
// environment without waiting; -1 when it could not be started.
pid_t SpawnBuiltProgram(const std::string& program, const std::vector<std::string>& arguments);
// The child's exit status; -2 when it did not exit normally, -1 when it did
// not end within the limit (it is killed then).
int WaitForChild(pid_t child, std::chrono::milliseconds limit);

// Whether a local server of the class ("{…}" as registered) accepts calls
// from other processes now, at its endpoint in MEROVANCE_COM_RUNTIME.
bool LocalServerListening(const std::string& clsid);

// The registry below the key as "mvreg export" writes it: each "[key]" line
// with the set of its value lines.
std::map<std::string, std::set<std::string>> ExportRegistry(const std::string& key);

}  // namespace mv::testing
