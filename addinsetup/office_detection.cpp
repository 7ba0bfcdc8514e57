/*
 * Finds out which host programs and add-ins are present and registered, using tables of ProgIDs
 * and file names kept in the registry. The Write functions store those tables, Load reads them
 * into InstallationData, and OfficeDetection combines them with the class registrations, the files
 * on disk and the profile into status bits. Load has to run before the status methods can find
 * anything, because an empty table value counts as "not present". MakeVersionRow derives the value
 * names for both the writing and the reading side, so the two agree only as long as both go
 * through it.
 */
#include "addinsetup/office_detection.h"

#include <cstring>
#include <vector>

#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/operation_rows.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

constexpr std::size_t kProgIDBuffer = 80;
constexpr std::size_t kFileBuffer = 260;

const char* ApplicationName(Application application) {
    switch (application) {
    case Application::kWord: return "Word";
    case Application::kExcel: return "Excel";
    case Application::kOutlook: return "Outlook";
    case Application::kPowerPoint: return "PowerPoint";
    case Application::kAccess: return "Access";
    case Application::kFrontPage: return "FrontPage";
    }
    return "";
}

// Every column other than 2003 and 2002 falls to "9.0", the value meant for 2000.
const char* OfficeVersion(int column) { return column == 2003 ? "11.0" : column == 2002 ? "10.0" : "9.0"; }

const char* const kOldFiles[] = {"Word98", "Excel97", "PowerPoint97", "Taro", "TaroData", "TaroSave"};
// Newest first: NewestTaroVersion counts down from 14 along this list, so the order and the
// absence of gaps matter.
const char* const kTaroProgIDs[] = {"Taro14ProgID", "Taro13ProgID", "Taro12ProgID",
                                    "Taro11ProgID", "Taro10ProgID", "Taro09ProgID"};

// The rows' names in the order the document keeps them.
std::vector<std::string> ProgIDValueNames() {
    std::vector<std::string> names;
    for (int column : kColumns) {
        // The cast relies on the six applications being numbered 0 to 5; the same loop appears in
        // FileValueNames and GetOfficeSummary.
        for (int a = 0; a < 6; ++a) {
            const VersionRow row = MakeVersionRow(static_cast<Application>(a), column);
            names.push_back(row.hostProgIDValue);
            names.push_back(row.addinProgIDValue);
        }
    }
    for (const char* name : {"Word98ProgID", "Excel97ProgID", "PowerPoint97ProgID"}) names.emplace_back(name);
    for (const char* name : kTaroProgIDs) names.emplace_back(name);
    return names;
}

std::vector<std::string> FileValueNames() {
    std::vector<std::string> names;
    for (int column : kColumns) {
        for (int a = 0; a < 6; ++a) names.push_back(MakeVersionRow(static_cast<Application>(a), column).name);
    }
    for (const char* name : kOldFiles) names.emplace_back(name);
    return names;
}

bool KeyOpens(HKEY root, const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Creates the key if needed, under HKEY_LOCAL_MACHINE, so it returns false when the user may not
// write there. The size includes the terminating null.
bool WriteString(const char* key, const std::string& name, const std::string& value) {
    HKEY made = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &made,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const bool written = RegSetValueExA(made, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(made);
    return written;
}

// The host classes and add-ins of this system, by application and column.
struct HostData {
    Application application;
    int column;
    const char* hostProgID;
    const char* addinProgID;
    const char* file;
};

// The major versions 7, 6 and 5 take the columns 2003, 2002 and 2000. Applications and columns
// without a row here, such as Access, keep the empty values WriteInstallationData gives them and
// so are never reported as installed hosts.
constexpr HostData kHostData[] = {
    {Application::kWord, 2003, "LibreOffice.Writer.7", "PiloWord.PiloTXWordDesigner", "libPiloWord.so"},
    {Application::kWord, 2002, "LibreOffice.Writer.6", "PiloWord.PiloTXWordDesigner", "libPiloWord.so"},
    {Application::kWord, 2000, "LibreOffice.Writer.5", "PiloWord.PiloTXWordDesigner", "libPiloWord.so"},
    {Application::kExcel, 2003, "LibreOffice.Calc.7", "PiloExcel.PiloTXExcelDesigner", "libPiloExcel.so"},
    {Application::kExcel, 2002, "LibreOffice.Calc.6", "PiloExcel.PiloTXExcelDesigner", "libPiloExcel.so"},
    {Application::kExcel, 2000, "LibreOffice.Calc.5", "PiloExcel.PiloTXExcelDesigner", "libPiloExcel.so"},
    {Application::kPowerPoint, 2003, "LibreOffice.Impress.7", "PiloPowerPoint2000.PiloTXPPTDesigner",
     "libPiloPowerPoint2000.so"},
    {Application::kPowerPoint, 2002, "LibreOffice.Impress.6", "PiloPowerPoint2002.PiloTXPPTDesigner",
     "libPiloPowerPoint2002.so"},
    {Application::kPowerPoint, 2000, "LibreOffice.Impress.5", "PiloPowerPoint2000.PiloTXPPTDesigner",
     "libPiloPowerPoint2000.so"},
    {Application::kOutlook, 2003, "Thunderbird.Mail.128", "PiloTXOL2000AddIn.OutlookAddInDesigner",
     "libPiloOutlook2000.so"},
};

}  // namespace

// Word and 2003 give the name "Word2003", the values "Word2003ProgID" and "Word2003AddinProgID",
// and an install root key under 11.0\Word. The Addins key carries no version, so all columns of
// one application share it.
VersionRow MakeVersionRow(Application application, int column) {
    VersionRow row;
    row.application = application;
    row.column = column;
    const std::string app = ApplicationName(application);
    row.name = app + std::to_string(column);
    row.hostProgIDValue = row.name + "ProgID";
    row.addinProgIDValue = row.name + "AddinProgID";
    // FrontPage keeps an empty installRootKey, which tells GetVersionStatus to leave out the
    // install root check.
    if (application != Application::kFrontPage) {
        row.installRootKey = std::string("Software\\Microsoft\\Office\\") + OfficeVersion(column) + "\\" + app + "\\InstallRoot";
    }
    row.addinsKey = "Software\\Microsoft\\Office\\" + app + "\\Addins";
    return row;
}

bool WriteInstallationData(const std::string& addinFolder) {
    bool written = true;
    // Every known value is blanked first, so entries from an earlier run that the table no longer
    // has do not survive. &= on bool does not short-circuit: one failed write is remembered and
    // the rest are still attempted.
    for (const std::string& name : ProgIDValueNames()) written &= WriteString(kProgIDInformationKey, name, "");
    for (const std::string& name : FileValueNames()) written &= WriteString(kFileInformationKey, name, "");
    for (const HostData& host : kHostData) {
        const VersionRow row = MakeVersionRow(host.application, host.column);
        written &= WriteString(kProgIDInformationKey, row.hostProgIDValue, host.hostProgID);
        written &= WriteString(kProgIDInformationKey, row.addinProgIDValue, host.addinProgID);
        written &= WriteString(kFileInformationKey, row.name, host.file);
    }
    // The write stands before && so that the folder is stored even when an earlier write failed.
    return WriteString(kFileInformationKey, "AddinFolder", addinFolder) && written;
}

bool WritePreferencesEditorInstallationData(const std::string& addinFolder) {
    constexpr char kProgIDs[] = "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\ProgIDInformation";
    constexpr char kFiles[] = "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\FileInformation";
    bool written = true;
    for (const HostData& host : kHostData) {
        // The preferences editor gets the Word rows alone, and nothing is blanked beforehand.
        if (host.application != Application::kWord) continue;
        const VersionRow row = MakeVersionRow(host.application, host.column);
        written &= WriteString(kProgIDs, row.hostProgIDValue, host.hostProgID);
        written &= WriteString(kProgIDs, row.addinProgIDValue, host.addinProgID);
        written &= WriteString(kFiles, row.name, host.file);
    }
    return WriteString(kFiles, "AddinFolder", addinFolder) && written;
}

// Slots are filled by index in the order of the name lists, bounded by the size of both. A value
// that cannot be read is stored as empty under its name, so a reload leaves nothing old behind.
void InstallationData::Load() {
    const auto progIDNames = ProgIDValueNames();
    for (std::size_t i = 0; i < progIDNames.size() && i < progIDs.size(); ++i) {
        std::string value;
        if (!ReadBoundedString(HKEY_LOCAL_MACHINE, kProgIDInformationKey, progIDNames[i].c_str(), kProgIDBuffer, value)) {
            value.clear();
        }
        progIDs[i] = {progIDNames[i], value};
    }
    const auto fileNames = FileValueNames();
    for (std::size_t i = 0; i < fileNames.size() && i < files.size(); ++i) {
        std::string value;
        if (!ReadBoundedString(HKEY_LOCAL_MACHINE, kFileInformationKey, fileNames[i].c_str(), kFileBuffer, value)) {
            value.clear();
        }
        files[i] = {fileNames[i], value};
    }
    if (!ReadBoundedString(HKEY_LOCAL_MACHINE, kFileInformationKey, "AddinFolder", kFileBuffer, addinFolder)) {
        addinFolder.clear();
    }
}

// An unknown name and a blank value both give an empty string, which FindProgIDServer takes as "no
// server".
std::string InstallationData::Value(const std::string& name) const {
    for (const auto& [key, value] : progIDs) {
        if (key == name) return value;
    }
    return {};
}

std::string InstallationData::File(const std::string& name) const {
    for (const auto& [key, value] : files) {
        if (key == name) return value;
    }
    return {};
}

// Follows ProgID to CLSID to server command, preferring LocalServer32 to InprocServer32, and
// succeeds only if the file exists. path is left untouched on failure.
bool FindProgIDServer(const std::string& progID, std::string& path) {
    if (progID.empty()) return false;
    std::string classId;
    if (!ReadBoundedString(HKEY_CLASSES_ROOT, progID + "\\CLSID", nullptr, kFileBuffer, classId)) return false;
    std::string server;
    if (!ReadBoundedString(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\LocalServer32", nullptr, kFileBuffer, server) &&
        !ReadBoundedString(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\InprocServer32", nullptr, kFileBuffer, server)) {
        return false;
    }
    // Paths begin with "/" here: switches follow a blank ("/x --invisible", "/x /automation").
    for (std::size_t i = 0; i + 1 < server.size(); ++i) {
        if (server[i] == ' ' && (server[i + 1] == '/' || server[i + 1] == '-')) {
            server.resize(i);
            break;
        }
    }
    while (!server.empty() && server.back() == ' ') server.pop_back();
    if (!PathExists(server)) return false;
    path = server;
    return true;
}

bool IsProgIDServerPresent(const std::string& progID) {
    std::string path;
    return FindProgIDServer(progID, path);
}

bool IsProgIDServerPresent(const char16_t* progID) {
    // A null ProgID becomes an empty one and therefore gives false.
    return IsProgIDServerPresent(progID ? mv::ToNarrow(progID, CP_ACP) : std::string());
}

// The root is read from the host's class key, not from the row's installRootKey, which only
// decides whether this check is made.
bool HostInstallRootExists(const std::string& progID) {
    std::string classId;
    std::string root;
    if (!ReadBoundedString(HKEY_CLASSES_ROOT, progID + "\\CLSID", nullptr, kFileBuffer, classId)) return false;
    if (!ReadBoundedString(HKEY_CLASSES_ROOT, "CLSID\\" + classId, "InstallRoot", kFileBuffer, root)) return false;
    return PathExists(root);
}

// The host bit needs a file name in the table, a present server and, unless the row has no install
// root key, an existing root folder. The add-in bits do not depend on the host bit, so an add-in
// can show as installed while its host is gone.
DWORD OfficeDetection::GetVersionStatus(const VersionRow& row) const {
    DWORD status = 0;
    const std::string hostProgID = data_.Value(row.hostProgIDValue);
    const std::string addinProgID = data_.Value(row.addinProgIDValue);
    if (!data_.File(row.name).empty() && IsProgIDServerPresent(hostProgID) &&
        (row.installRootKey.empty() || HostInstallRootExists(hostProgID))) {
        status |= kHostInstalled;
    }
    // Both are needed: the profile notes that the add-in was installed, and the server check shows
    // that its file is still there.
    if (GetProfileInt(kInstalledSection, row.name, 0) != 0 && IsProgIDServerPresent(addinProgID)) {
        status |= kAddinInstalled;
        // Registration is per user and is looked up only for an installed add-in, so the
        // registered bit never comes without the installed one here.
        if (KeyOpens(HKEY_CURRENT_USER, row.addinsKey + "\\" + addinProgID)) status |= kAddinRegistered;
    }
    return status;
}

// Unlike the version rows, this wants the named executable inside the install root: a root /opt/x
// is completed to /opt/x/ and the file is looked for there. The result is the host bit or 0.
DWORD OfficeDetection::OldRowStatus(const char* file, const char* progIDValue, const char* executable) const {
    const std::string progID = data_.Value(progIDValue);
    std::string root;
    if (data_.File(file).empty() || !IsProgIDServerPresent(progID)) return 0;
    std::string classId;
    if (!ReadBoundedString(HKEY_CLASSES_ROOT, progID + "\\CLSID", nullptr, kFileBuffer, classId) ||
        !ReadBoundedString(HKEY_CLASSES_ROOT, "CLSID\\" + classId, "InstallRoot", kFileBuffer, root)) {
        return 0;
    }
    if (!root.empty() && root.back() != '/') root += '/';
    return PathExists(root + executable) ? kHostInstalled : 0;
}

DWORD OfficeDetection::GetWord98Status() const { return OldRowStatus("Word98", "Word98ProgID", "WINWORD.EXE"); }
DWORD OfficeDetection::GetExcel97Status() const {
    DWORD status = OldRowStatus("Excel97", "Excel97ProgID", "EXCEL.EXE");
    std::string folder = data_.addinFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    std::string slot;
    // The file name is checked first, because an empty one would make the search run for the bare
    // folder. A matching entry sets the registered bit even when the host was not found.
    if (!data_.File("Excel97").empty() && FindExcel97OpenEntry(folder + data_.File("Excel97"), slot)) {
        status |= kAddinRegistered;
    }
    return status;
}

DWORD OfficeDetection::GetPowerPoint97Status() const {
    DWORD status = OldRowStatus("PowerPoint97", "PowerPoint97ProgID", "POWERPNT.EXE");
    // The key's existence is enough, whether or not the host was found above.
    if (KeyOpens(HKEY_LOCAL_MACHINE, std::string(kPowerPoint97AddinsKey) + "\\" + kPowerPoint97SubKey)) {
        status |= kAddinRegistered;
    }
    return status;
}

DWORD OfficeDetection::GetTaroStatus() const {
    if (data_.File("Taro").empty()) return 0;
    for (const char* name : kTaroProgIDs) {
        if (IsProgIDServerPresent(data_.Value(name))) return kHostInstalled;
    }
    return 0;
}

DWORD OfficeDetection::GetApplicationStatus(Application application) const {
    DWORD status = 0;
    // The bits of all columns are merged, so the host bit may come from one version and the
    // registered bit from another.
    for (int column : kColumns) status |= GetVersionStatus(application, column);
    switch (application) {
    case Application::kWord: status |= GetWord98Status(); break;
    case Application::kExcel: status |= GetExcel97Status(); break;
    case Application::kPowerPoint: status |= GetPowerPoint97Status(); break;
    default: break;
    }
    return status;
}

// Has its own bits: 1 for any host found, 2 for any add-in registered, 3 for both. The 97 and 98
// rows and Taro are not counted.
DWORD OfficeDetection::GetOfficeSummary() const {
    DWORD summary = 0;
    for (int column : kColumns) {
        for (int a = 0; a < 6; ++a) {
            const DWORD status = GetVersionStatus(static_cast<Application>(a), column);
            if (status & kHostInstalled) summary |= 1;
            if (status & kAddinRegistered) summary |= 2;
        }
    }
    return summary;
}

// Gives the first column, in the order of kColumns, whose host server exists, then 98 or 97 for
// the old rows, and 0 for none. It asks for the server alone, so it can name a version for which
// GetVersionStatus withholds the host bit because the install root is missing.
int OfficeDetection::NewestVersion(Application application) const {
    for (int column : kColumns) {
        if (IsProgIDServerPresent(data_.Value(MakeVersionRow(application, column).hostProgIDValue))) return column;
    }
    switch (application) {
    case Application::kWord: return IsProgIDServerPresent(data_.Value("Word98ProgID")) ? 98 : 0;
    case Application::kExcel: return IsProgIDServerPresent(data_.Value("Excel97ProgID")) ? 97 : 0;
    case Application::kPowerPoint: return IsProgIDServerPresent(data_.Value("PowerPoint97ProgID")) ? 97 : 0;
    default: return 0;
    }
}

int OfficeDetection::NewestTaroVersion() const {
    int version = 14;
    for (const char* name : kTaroProgIDs) {
        if (IsProgIDServerPresent(data_.Value(name))) return version;
        // The number keeps step with the list: if Taro14ProgID and Taro13ProgID have no server and
        // Taro12ProgID has one, the result is 12.
        --version;
    }
    return 0;
}

}  // namespace mv::addinsetup
