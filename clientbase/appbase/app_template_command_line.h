#pragma once
// The switches of a program's command line: whatever follows a "-" or a "/",
// up to the next one, with trailing blanks removed. Every "-" and "/" starts
// a new switch wherever it stands, so the program's path before the first
// one is never a switch (a path holding a hyphen yields one extra switch).

#include <string>
#include <vector>

namespace mv::client {

class AppTemplateCommandLine {
public:
    // The process's command line.
    AppTemplateCommandLine();
    explicit AppTemplateCommandLine(std::string commandLine);

    // True when a switch equals the text without regard to case; no prefixes.
    bool HasSwitch(const std::string& name) const;

    const std::vector<std::string>& Switches() const { return switches_; }
    const std::string& CommandLine() const { return commandLine_; }

private:
    std::vector<std::string> switches_;
    std::string commandLine_;
};

}  // namespace mv::client
