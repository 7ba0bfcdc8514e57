#pragma once
// Where the example files lie: the user file and the memo file in the user's
// data folder "PiloExampleBrowser", the system file beside the engine program,
// their names the installation values of HKLM SOFTWARE\Merovance\PiloExampleBrowser
// (UserDictName, UserMemoName, SysDictName).

#include <string>

namespace mv::examples {

inline constexpr char kExampleBrowserKey[] = "SOFTWARE\\Merovance\\PiloExampleBrowser";

struct ExampleFiles {
    std::string system;
    std::string user;
    std::string memo;
};

// False when the data folder cannot be found or made, or the key or a value is missing.
bool LocateExampleFiles(const std::string& programFolder, ExampleFiles& files);

}  // namespace mv::examples
