#pragma once
// The user's data folder of the add-in line: <base><product folder><relative>,
// created when missing. The base is the configured root (HKCU
// Software\Merovance\TenzoIP UserPathRoot), else the user's documents folder
// (XDG_DOCUMENTS_DIR of the XDG user directories, else the home folder, else
// HKLM SOFTWARE\Merovance\InstallFolder Tenzo). The product folder is HKLM
// SOFTWARE\Merovance\Application Data TenzoIP; without it there is no folder.

#include <string>

namespace mv::applet {

// True with the folder (base + product folder + relative) when it exists or was made.
bool GetUserDataFolder(const std::string& relative, std::string& folder);

// The documents folder of the XDG user directories (ending in "/"), or empty.
std::string DocumentsFolder();

}  // namespace mv::applet
