#pragma once
// What the add-in manager's automation class answers without a window: the
// add-in folder, the local folder and the add-ins' help files.

#include <string>

#include "platform/win32/types.h"

namespace mv::addinsetup {

// FileInformation's AddinFolder with a trailing separator; "" without the key or value.
std::string GetAddinFolder();
// The local folder (made when missing), or "".
std::string GetLocalFolder();

// Opens a help file of the add-in folder through the suite's help opener:
// only a bare file name (no separator, no "..") ending in .chm or .hlp (in
// any case) that exists there; anything else does nothing. True when it was
// handed to the opener.
bool ShowAddinHelp(HWND parent, const std::string& helpFile);

}  // namespace mv::addinsetup
