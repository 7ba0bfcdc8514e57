#pragma once
// The add-in manager's profile: HKCU Software\Merovance\PiloAddinSetup, one
// key per section, as the application base keeps a program's profile.

#include <string>

#include "platform/win32/types.h"

namespace mv::addinsetup {

inline constexpr char kProfileKey[] = "Software\\Merovance\\PiloAddinSetup";

// A string of the section; `fallback` when the section or the value is missing.
std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& fallback = {});
bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
// A number (the first four bytes of whatever is stored); `fallback` when missing.
int GetProfileInt(const std::string& section, const std::string& entry, int fallback);
bool WriteProfileInt(const std::string& section, const std::string& entry, int value);

}  // namespace mv::addinsetup
