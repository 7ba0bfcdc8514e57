#pragma once
// The add-ins' per-user settings store: string values addressed by
// application, section and key (HKEY_CURRENT_USER, one key per section).

#include <string>
#include <string_view>

namespace mv::officeaddins::mail {

inline constexpr std::string_view kSettingsRoot = "Software\\VB and VBA Program Settings";

// The stored value, or `fallback` when there is none.
std::string GetAddinSetting(std::string_view application, std::string_view section, std::string_view key,
                            std::string_view fallback);
// False when the value could not be written.
bool SaveAddinSetting(std::string_view application, std::string_view section, std::string_view key,
                      std::string_view value);

// The mail add-in's output mode: the text of the choice ("対訳" when never stored).
inline constexpr std::string_view kOutputModeApplication = "PiloTXOutlookAddIn";
inline constexpr std::string_view kOutputModeSection = "TXSetting";
inline constexpr std::string_view kOutputModeKey = "OutputMode";
std::string LoadOutputMode();
bool SaveOutputMode(std::string_view outputModeText);

}  // namespace mv::officeaddins::mail
