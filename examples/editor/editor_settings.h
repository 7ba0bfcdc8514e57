#pragma once
// The editor's per-user settings key, HKCU\Software\Merovance\PiloExampleEditor\<section>.

#include <string>

#include "platform/win32/registry.h"

namespace mv::examples {

inline constexpr char kEditorName[] = "PiloExampleEditor";
inline constexpr char kEditorKey[] = "Software\\Merovance\\PiloExampleEditor";

// The section's key with full access, made when missing; null on failure.
HKEY CreateEditorSettingsKey(const std::string& section);
// The section's key for reading; null when missing.
HKEY OpenEditorSettingsKey(const std::string& section);

// A REG_DWORD of the section; any other type counts as missing.
DWORD ReadSettingDword(const std::string& section, const std::string& name, DWORD fallback);
void WriteSettingDword(const std::string& section, const std::string& name, DWORD value);

}  // namespace mv::examples
