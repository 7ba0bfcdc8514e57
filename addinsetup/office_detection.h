#pragma once
// Whether each host version is installed, has the suite's add-in registered
// and has it marked installed: the status words the pages show and every
// install and removal step asks first. Nothing is cached: each call reads the
// registry and the file system again.
//
// The host versions are rows of an application (Word, Excel, Outlook,
// PowerPoint, Access, FrontPage: here the word processor, spreadsheet, mail,
// presentation and two applications without a host) in the columns 2003,
// 2002 and 2000. The installation data names the host classes of each row
// (LibreOffice Writer, Calc and Impress of the bands 7, 6 and 5; Thunderbird
// 128 and later in the mail row's 2003 column) and the add-ins' libraries.

#include <array>
#include <string>

#include "platform/win32/types.h"

namespace mv::addinsetup {

inline constexpr char kProgIDInformationKey[] = "SOFTWARE\\Merovance\\PiloAddinSetup\\ProgIDInformation";
inline constexpr char kFileInformationKey[] = "SOFTWARE\\Merovance\\PiloAddinSetup\\FileInformation";
inline constexpr char kInstalledSection[] = "Installed";

enum class Application { kWord, kExcel, kOutlook, kPowerPoint, kAccess, kFrontPage };
inline constexpr int kColumns[] = {2003, 2002, 2000};

// One row of the versions 2000 to 2003.
struct VersionRow {
    Application application;
    int column;
    std::string name;             // "Word2003": profile name and file value
    std::string hostProgIDValue;  // "Word2003ProgID"
    std::string addinProgIDValue; // "Word2003AddinProgID"
    std::string installRootKey;   // HKLM, empty for FrontPage
    std::string addinsKey;        // HKCU
};
VersionRow MakeVersionRow(Application application, int column);

// Status bits of one host version.
inline constexpr DWORD kHostInstalled = 1;
inline constexpr DWORD kAddinRegistered = 2;
inline constexpr DWORD kAddinInstalled = 4;

// Writes the installation data of this system's hosts (ProgIDInformation and
// FileInformation with the add-in folder); every row without a host here is
// left empty and so never counts as installed. False when a value could not
// be written.
bool WriteInstallationData(const std::string& addinFolder);

// Writes the preferences editor's add-in page data (HKLM
// SOFTWARE\Merovance\TenzoMulti\TenzoOptions): the word processor rows'
// host classes, add-in ProgIDs and files, and the add-in folder. False when a
// value could not be written.
bool WritePreferencesEditorInstallationData(const std::string& addinFolder);

// The installation data as loaded at document set-up.
struct InstallationData {
    // ProgIDs longer than 79 characters read as empty; file values longer than 259 too.
    void Load();
    std::string Value(const std::string& name) const;  // a ProgIDInformation value
    std::string File(const std::string& name) const;   // a FileInformation value

    std::string addinFolder;
    std::array<std::pair<std::string, std::string>, 64> progIDs{};
    std::array<std::pair<std::string, std::string>, 32> files{};
};

// The server path of a ProgID's class: LocalServer32, else InprocServer32,
// cut at the first blank followed by "/" or "-" and trailing blanks dropped;
// quotes are kept (a quoted path counts as absent). False when the path does
// not name an existing file or folder.
bool FindProgIDServer(const std::string& progID, std::string& path);
bool IsProgIDServerPresent(const std::string& progID);
bool IsProgIDServerPresent(const char16_t* progID);
// The host class's "InstallRoot" folder exists.
bool HostInstallRootExists(const std::string& progID);

class OfficeDetection {
public:
    explicit OfficeDetection(const InstallationData& data) : data_(data) {}

    DWORD GetVersionStatus(const VersionRow& row) const;
    DWORD GetVersionStatus(Application application, int column) const {
        return GetVersionStatus(MakeVersionRow(application, column));
    }
    // The older rows: their host ProgID values are empty here, so they are never installed.
    DWORD GetWord98Status() const;
    DWORD GetExcel97Status() const;
    DWORD GetPowerPoint97Status() const;
    DWORD GetTaroStatus() const;
    // The OR of an application's rows.
    DWORD GetApplicationStatus(Application application) const;
    // 1 when any 2000 to 2003 row has its host installed, plus 2 when any has the add-in registered.
    DWORD GetOfficeSummary() const;
    // The newest column whose host server is present (98, 97 for the older rows), 0 when none.
    int NewestVersion(Application application) const;
    int NewestTaroVersion() const;

private:
    DWORD OldRowStatus(const char* file, const char* progIDValue, const char* executable) const;

    const InstallationData& data_;
};

}  // namespace mv::addinsetup
