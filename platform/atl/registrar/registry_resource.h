#pragma once
// A program's registry scripts, kept as "REGISTRY" resources of its module.

#include <string>

#include "platform/win32/types.h"

namespace mv::atl {

// The script's text; empty when the module has no such resource.
std::string LoadRegistryScript(HMODULE module, unsigned short id);
// Applies (or removes) the script with %Module% standing for programPath;
// a missing script is ERROR_RESOURCE_DATA_NOT_FOUND.
HRESULT ApplyRegistryScript(HMODULE module, unsigned short id, const std::string& programPath, bool registering);
// A server library registering itself: its resource `id` with the library's
// own file for %Module%; E_UNEXPECTED when that file's name cannot be read.
HRESULT ApplyLibraryScript(HMODULE library, unsigned short id, bool registering);

}  // namespace mv::atl
