#pragma once
// The applets' answer to IAppletInterface2::GetHwnd, shared by the programs
// that serve the protocol: the number of the application's main window (its
// active window when one is set), 0 when it has none. A program with windows
// installs the source of that number; without one the answer is 0.

#include <functional>

#include "platform/win32/types.h"

namespace mv::commonui {

using MainWindowNumber = std::function<long()>;
void SetAppletMainWindow(MainWindowNumber source);

// Always S_OK (E_POINTER for a null pointer).
HRESULT AppletGetHwnd(LONG* hwnd);

}  // namespace mv::commonui
