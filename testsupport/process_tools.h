#pragma once
// What tests of real server programs share: starting a program on a registry
// of its choice, waiting for it, reading what a registration wrote (through
// mvreg export), and asking whether a class is offered by a running server.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mv::testing {

// Starts argv[0] with this process's environment, MEROVANCE_REGISTRY set to
// `registry` when one is given; -1 when it cannot be started.
pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& registry = "");
// The exit status; -2 for a signal; -1 when the limit passed (the program is killed).
int WaitForExit(pid_t child, std::chrono::milliseconds limit);
// Both, with a limit of 30 s.
int RunProgram(const std::vector<std::string>& argv, const std::string& registry = "");

// "[HKEY_…\key]" → its value lines, as `mvreg export KEY` writes them.
using RegistrySections = std::map<std::string, std::set<std::string>>;
RegistrySections ExportRegistry(const std::string& key, const std::string& registry = "");
// The section exists, and holds `line` when one is given.
bool HasSection(const RegistrySections& sections, const std::string& section, const std::string& line = "");

// Whether a server of this test's COM runtime offers the class ("{…}" as the
// endpoint spells it) right now.
bool ClassOffered(const std::string& clsid);
bool WaitUntilClassOffered(const std::string& clsid, bool offered, std::chrono::milliseconds limit);

// The running processes of this build's program that this test's COM
// runtime started (their environment names the same runtime).
std::vector<pid_t> ProgramInstancesOfThisRuntime(const std::string& program);

}  // namespace mv::testing
