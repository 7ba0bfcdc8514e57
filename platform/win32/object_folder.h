#pragma once
// Where objects shared between processes (named mutexes) keep their files.

#include <string>

namespace mv::win32 {

// MEROVANCE_OBJECTS when set; otherwise "kernel-objects" beside the registry
// folder (MEROVANCE_REGISTRY), so that a program run on a registry of its own
// also has its own object names; otherwise a per-user runtime folder. Made on
// first use.
std::string KernelObjectFolder();

// A file name for an object name: letters, digits, '-', '_' and '.' kept,
// every other byte written as %XX.
std::string ObjectFileName(const std::string& prefix, const std::string& name);

}  // namespace mv::win32
