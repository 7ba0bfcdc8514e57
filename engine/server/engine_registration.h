#pragma once
// What "RegServer" writes and "UnregServer" removes: the engine list script
// (100), the class registration (104), the class's component categories and
// the type library. The program's path stands for %Module%.

#include <string>

#include "platform/win32/types.h"

namespace mv {

// Script 100, then the server registration; the result is the server
// registration's (a failing script 100 does not show).
HRESULT RegisterEngine(const std::string& programPath);
// Script 100 removed, then the server unregistration; the result likewise.
HRESULT UnregisterEngine(const std::string& programPath);

// The type library, with the program's folder as its help folder.
HRESULT RegisterEngineTypeLibrary(const std::string& programPath);

// The text of a registry script compiled into the engine; empty when missing.
std::string LoadRegistryScript(unsigned short id);

}  // namespace mv
