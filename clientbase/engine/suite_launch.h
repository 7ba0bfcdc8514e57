#pragma once
// Opening other programs of the suite: the common preferences editor
// (through the launcher when one is registered) and the tip of the day.
// Failures are thrown: AppletCreationError_CannotBeFound or _CannotBeStarted
// with an empty applet name, or a failing call's HRESULT.

#include <string>

namespace mv::client {

inline constexpr const char* kLauncherProgID = "TZKicker.PiloInterfaces";
inline constexpr const char* kCommonPreferencesEditorProgID = "TenzoOptions.TenzoCommonPreferencesEditor";
inline constexpr const char* kTipOfTheDayProgID = "MVTipOfTheDay.Application";

void ShowCommonPreferencesEditor();
// For the program of that application name.
void ShowTipOfTheDay(const std::u16string& applicationName);

}  // namespace mv::client
