#pragma once
// The add-in manager's registration switches: "RegServer" rebuilds the
// browser's context-menu entries from the components' defaults, applies
// script 134 and, by ProductType, script 149 (1: script 150; missing:
// neither) and registers the type library; "UnregServer" removes the browser
// entries this program wrote and the scripts' keys, and leaves the type library.

#include <string>

#include "platform/win32/types.h"

namespace mv::addinsetup {

inline constexpr WORD kClassScript = 134;
inline constexpr WORD kComponentScript = 149;
inline constexpr WORD kBareComponentScript = 150;

enum class RegistrationSwitch { kNone, kRegServer, kUnregServer };

// Each token starts after a "-" or "/"; the whole rest of the command line is
// compared, ignoring case, with "UnregServer", then "RegServer".
RegistrationSwitch FindRegistrationSwitch(const char* commandLine);

// `resources` holds the scripts (null: the program).
HRESULT RegisterAddinSetup(const std::string& programPath, HMODULE resources);
HRESULT UnregisterAddinSetup(const std::string& programPath, HMODULE resources);

}  // namespace mv::addinsetup
