#pragma once
// The version texts of a program file, from its version block.

#include <string>

#include "platform/com/bstr.h"

namespace mv::applet {

// version = FileVersion, description = FileDescription of the first language
// and code page of the block; each "--" when the block or the value is missing.
void ReadVersionStrings(const std::string& path, std::string& version, std::string& description);

// The running program's file.
std::string ProgramFilePath();

// The applets' GetVersion answer for the running program: FileDescription,
// the program's path and FileVersion as new BSTRs; E_POINTER for a null out.
HRESULT AnswerVersion(BSTR* title, BSTR* path, BSTR* version);

// Text of the ANSI code page as a new BSTR, and back (a null BSTR is empty).
BSTR AnsiBstr(const std::string& text);
std::string AnsiText(BSTR text);

}  // namespace mv::applet
