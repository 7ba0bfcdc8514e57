/*
 * The constructor cuts the command line into switches once, and HasSwitch then compares whole
 * switches against that list.
 */
#include "clientbase/appbase/app_template_command_line.h"

#include <cctype>

#include "platform/win32/module.h"
#include "platform/win32/text.h"

namespace mv::client {

namespace {

constexpr const char* kSeparators = "-/";

// Trailing white space goes; a byte of 0x80 or above ends the trimming, so a
// trailing double-byte character stays whole.
void TrimTrailingBlanks(std::string& text) {
    while (!text.empty()) {
        // isspace takes only values of an unsigned char, so a plain negative char must not reach
        // it.
        const auto last = static_cast<unsigned char>(text.back());
        if (last >= 0x80 || !std::isspace(last)) break;
        text.pop_back();
    }
}

std::vector<std::string> SplitSwitches(const std::string& commandLine) {
    std::vector<std::string> switches;
    std::size_t start = commandLine.find_first_of(kSeparators);
    if (start == std::string::npos) return switches;
    ++start;
    while (start < commandLine.size()) {
        const std::size_t end = commandLine.find_first_of(kSeparators, start);
        std::string one = commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
        TrimTrailingBlanks(one);
        // Two separators in a row leave an empty piece, which is dropped: "app.exe --x /RegServer"
        // gives "x" and "RegServer".
        if (!one.empty()) switches.push_back(std::move(one));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return switches;
}

}  // namespace

AppTemplateCommandLine::AppTemplateCommandLine() : AppTemplateCommandLine(GetCommandLineA()) {}

// switches_ is declared before commandLine_ and so is initialised first: the split reads the
// parameter before it is moved from. Swapping the two members would split an emptied string.
AppTemplateCommandLine::AppTemplateCommandLine(std::string commandLine)
    : switches_(SplitSwitches(commandLine)), commandLine_(std::move(commandLine)) {}

bool AppTemplateCommandLine::HasSwitch(const std::string& name) const {
    for (const std::string& one : switches_) {
        if (lstrcmpiA(one.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

}  // namespace mv::client
