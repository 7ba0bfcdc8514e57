#pragma once
// The rows the install and removal operations walk: their order, running
// checks, removal-box kinds and the registry places of the rows without a
// host here.

#include <string>
#include <vector>

#include "addinsetup/host_discovery.h"

#include "addinsetup/office_detection.h"
#include "addinsetup/running_check.h"

namespace mv::addinsetup {

inline constexpr char kExcel97OptionsKey[] = "Software\\Microsoft\\Office\\8.0\\Excel\\Microsoft Excel";
inline constexpr char kExcel97ManagerKey[] = "Software\\Microsoft\\Office\\8.0\\Excel\\Add-in Manager";
inline constexpr char kPowerPoint97AddinsKey[] = "SOFTWARE\\Microsoft\\Office\\8.0\\PowerPoint\\Addins";
inline constexpr char kPowerPoint97SubKey[] = "txaddin";
// "OPEN", then "OPEN1" to "OPEN32".
inline constexpr int kExcel97LastSlot = 32;
std::string Excel97SlotName(int slot);
// 1 when the workbook `path` is registered with the spreadsheet 97: a value of
// that name in the add-in manager key, or a slot whose unquoted data equals it
// (case-insensitive). `name` is the slot holding it, the first free slot, or
// "OPEN32" when every slot holds something else.
int FindExcel97OpenEntry(const std::string& path, std::string& name);

inline constexpr Application kApplications[] = {Application::kWord,       Application::kExcel,  Application::kOutlook,
                                                 Application::kPowerPoint, Application::kAccess, Application::kFrontPage};

// The running check of a 2000-2003 row.
const RunningRow& RowRunning(Application application, int column);
// "Word", "Excel", ...
const char* ApplicationKeyName(Application application);
// The removal box's kind of a row: 1-6 for 2000, 11-16 for 2002, 17-22 for 2003.
int RemovalKind(Application application, int column);

// A host class's name for the supported list: host, module and the detected
// version ("LibreOffice Writer 7.4.7.2"); the ProgID's words when it was not found.
std::string HostDisplayName(const std::vector<HostInstallation>& hosts, const std::string& progID);

// Deletes a value of a profile section.
void DeleteProfileValue(const std::string& section, const std::string& entry);

// The Taro ProgID values, newest first, and their versions 14 down to 9.
inline constexpr const char* kTaroProgIDValues[] = {"Taro14ProgID", "Taro13ProgID", "Taro12ProgID",
                                                    "Taro11ProgID", "Taro10ProgID", "Taro09ProgID"};

// The program of the newest Taro whose server is present.
bool FindTaroProgram(const InstallationData& installation, std::string& program);

}  // namespace mv::addinsetup
