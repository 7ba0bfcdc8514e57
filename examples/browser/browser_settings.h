#pragma once
// The example browser's per-user settings key,
// HKCU\Software\Merovance\PiloExampleBrowser\<section>, and its reset after an upgrade.

#include <string>

#include "platform/win32/registry.h"

namespace mv::examples {

inline constexpr char kMerovanceKey[] = "Software\\Merovance";
inline constexpr char kApplicationName[] = "PiloExampleBrowser";
inline constexpr char kBrowserKey[] = "Software\\Merovance\\PiloExampleBrowser";

// The section's key with full access, made when missing; null on failure.
HKEY CreateSettingsKey(const std::string& section);
// The section's key for reading; null when missing.
HKEY OpenSettingsKey(const std::string& section);

// The four numbers of a version text ("5, 0, 6, 1605"); false unless there are four.
bool ParseFileVersion(const std::string& text, unsigned (&numbers)[4]);

// Empties the settings key when the first number of the program's file version
// differs from the one recorded at the last start, then records the current
// version. A version that cannot be read, or a record that cannot be read,
// keeps the settings. True when the key was emptied.
bool ResetSettingsAfterUpgrade(const std::string& programPath);

}  // namespace mv::examples
