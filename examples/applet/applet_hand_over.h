#pragma once
// A second start of a single-instance applet hands over to the instance that
// runs already: it reaches that instance's applet object by CLSID (the running
// instance has registered its class object), asks it to show itself, asks
// for its window, and ends. Shared by the example browser, the touch window,
// the example editor, the add-in manager and the common interface utility.

#include "platform/com/guid.h"

namespace mv::applet {

// CoInitialize, the object for IAppletInterface2, Show, GetHwnd, release,
// CoUninitialize. True when every step succeeded; the caller's start ends
// either way. The running instance brings its own window forward in Show,
// since the window number it answers names a window only in its process.
bool HandOverToRunningInstance(REFCLSID clsid);

}  // namespace mv::applet
