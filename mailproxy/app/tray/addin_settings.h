#pragma once
// The add-in manager's settings window, opened from the tray menu.

namespace mv::mail {

// Creates "PiloAddinSetupExe.Application", shows it and brings its window
// forward; any failure (no add-in manager installed) does nothing.
void ShowAddinManagerSettings();

}  // namespace mv::mail
