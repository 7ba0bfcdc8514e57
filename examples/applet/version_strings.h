#pragma once
// The version texts of a program file, from its version block.

#include <string>

namespace mv::applet {

// version = FileVersion, description = FileDescription of the first language
// and code page of the block; each "--" when the block or the value is missing.
void ReadVersionStrings(const std::string& path, std::string& version, std::string& description);

// The running program's file.
std::string ProgramFilePath();

}  // namespace mv::applet
