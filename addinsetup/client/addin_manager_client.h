#pragma once
// The add-in manager's settings window as other programs open it (the
// proxies' tray menus, the browser extension's context-menu entry).

namespace mv::addinsetup {

// Creates "PiloAddinSetupExe.Application", shows it and brings its window
// forward; any failure (no add-in manager installed) does nothing.
void ShowAddinManagerSettings();

}  // namespace mv::addinsetup
