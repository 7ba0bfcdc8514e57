#pragma once
// The add-in manager's local folder: <base><data path>PiloAddinSetup/, where
// the base is the first of the user's data home (XDG), the configured user
// path root and the documents folder that is found, and the data path is HKLM
// SOFTWARE\Merovance\Application Data TenzoIP. Unlike the other programs, the
// add-in manager prefers the data home to the user path root.

#include <string>

namespace mv::addinsetup {

inline constexpr int kFolderDataHome = 26;
inline constexpr int kFolderDocuments = 5;
inline constexpr int kFolderUserPathRoot = 256;
inline constexpr char kLocalSubFolder[] = "PiloAddinSetup";

// The base folder of a kind, ending in "/"; empty when there is none.
std::string BaseFolderForKind(int kind);

// 1 with base + data path + sub-folder (nothing created); 0 and an empty path otherwise.
int FindDataFolderForKind(int kind, const std::string& subFolder, std::string& path);
// The same, creating every missing folder below the base.
int MakeDataFolderForKind(int kind, const std::string& subFolder, std::string& path);
// The kinds 26, 256 and 5 in this order; the first success.
int FindLocalDataFolder(const std::string& subFolder, std::string& path);
int MakeLocalDataFolder(const std::string& subFolder, std::string& path);

// The local folder, created, ending in "/"; empty when it cannot be found or made.
std::string GetLocalFolderPath();

// The folder the browse dialog for a new user path root opens on: the user
// path root, else the documents folder, else the install folder, without a
// trailing separator ("/" stays "/"); empty when none is known.
std::string BrowseInitialFolder();

}  // namespace mv::addinsetup
