#pragma once
// What the tests of the real touch window in its own process share: ending
// it, waiting until it serves, and reading what it showed.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace mv::touch::testing {

// Ends a started program that is still running: a failed expectation must
// not leave it behind.
struct Reaper {
    pid_t child;
    ~Reaper();
};

// The running program offers its class at its endpoint.
bool WaitUntilServing(std::chrono::milliseconds limit);

// The texts the program reported as shown (PILOTOUCH_REPORT), each ended by
// a line "\x1e"; waits until there are `count` of them or the limit passed.
std::vector<std::string> WaitForShownTexts(const std::string& report, std::size_t count,
                                           std::chrono::milliseconds limit);

}  // namespace mv::touch::testing
