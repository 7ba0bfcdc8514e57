#pragma once
// The add-in manager's document: everything it knows about the machine (the
// installation data, the folders, the newest host of each application, the
// browser chosen for web translation) and the small services every command
// reaches the machine through.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addinsetup/host_discovery.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/running_check.h"
#include "platform/win32/types.h"

namespace mv::addinsetup {

inline constexpr UINT kTitleString = 57346;
inline constexpr char kOfficeInformationKey[] = "SOFTWARE\\Merovance\\PiloAddinSetup\\OfficeInformation";
inline constexpr char kApplicationStatusSection[] = "ApplicationStatus";

// A string of the add-in manager's string table; empty when there is none.
std::string LoadAddinString(UINT id);

// The command line of a program start and the arguments it gives the program.
struct ProgramCommand {
    std::string commandLine;
    std::vector<std::string> arguments;
};
ProgramCommand BuildProgramCommand(const std::string& path, const std::string* options, const std::string* file);

class CPiloAddinSetupDoc {
public:
    struct Setup {
        // Where the hosts are looked for before anything else.
        HostPlaces places = HostPlaces::System();
        // The running check's window and process lists (the system's when null).
        RunningSources* running = nullptr;
    };

    CPiloAddinSetupDoc() : CPiloAddinSetupDoc(Setup{}) {}
    explicit CPiloAddinSetupDoc(Setup setup);
    ~CPiloAddinSetupDoc();
    CPiloAddinSetupDoc(const CPiloAddinSetupDoc&) = delete;
    CPiloAddinSetupDoc& operator=(const CPiloAddinSetupDoc&) = delete;

    // Messages through the suite's reporter, titled 57346 and task-modal.
    int ShowMessage(UINT id, UINT flags);
    int ShowMessageText(const std::string& text, UINT flags);
    int ShowSystemError(DWORD code, UINT id, UINT flags);

    // 1 when the machine hive takes writes; 0 (with message `id` unless it is 0
    // or the document is silent) when it does not.
    int CheckRegistryWritable(UINT id);
    int DeleteUserKey(const std::string& parent, const std::string& subKey);
    // Loads the library and calls its DllRegisterServer (DllUnregisterServer); 1 on success.
    int RegisterServer(const std::string& path);
    int UnregisterServer(const std::string& path);
    // Starts the program in a new process group with only the standard streams; 1 when it started.
    int StartProgram(const std::string& path, const std::string* options, const std::string* file);

    std::string AddinFolderPath(const std::string& name) const;
    std::string LocalFolderPath(const std::string& name) const;
    // Mode 1 encloses the text in quotes; mode 0 strips the quotes of a text
    // of at least two characters that begins and ends with one, and empties
    // any other text.
    static void QuotePath(std::string& text, int mode);

    int IsMarkedInstalled(const std::string& name) const;
    int MarkInstalled(const std::string& name, int value);
    int GetFirstIEContextMenuStatus() const;
    void SetFirstIEContextMenuStatus();
    int GetTabStatus() const;
    void SetTabStatus(int tab);

    int GetBrowserType() const { return browserType_; }
    int GetNetscapeKind() const { return netscapeKind_; }
    // Throws client::RegistryEntryNotFound when the browser key cannot be written.
    int SetBrowserType(int type);
    int ReadNetscapeKind() const;
    static int IsNetscapeInstalled(int version);

    const InstallationData& installation() const { return installation_; }
    const OfficeDetection& detection() const { return detection_; }
    const std::vector<HostInstallation>& hosts() const { return hosts_; }
    RunningCheck& running() { return running_; }
    int NewestVersion(Application application) const { return versions_[static_cast<int>(application)]; }
    int TaroVersion() const { return taroVersion_; }
    const std::string& addinFolder() const { return installation_.addinFolder; }
    const std::string& localFolder() const { return localFolder_; }
    DWORD waitTime() const { return waitTime_; }
    int officeCall() const { return officeCall_; }
    const std::string& stopDllProgID() const { return stopDllProgID_; }
    int interactive() const { return interactive_; }
    void SetInteractive(int interactive);
    int initialised() const { return initialised_; }

    void ReleaseResources();

private:
    void ReadOfficeInformation();
    void ReadBrowserType();

    int initialised_ = 0;
    std::vector<HostInstallation> hosts_;
    InstallationData installation_;
    OfficeDetection detection_{installation_};
    RunningCheck running_;
    DWORD waitTime_ = 5;
    int versions_[6] = {};
    int taroVersion_ = 0;
    std::string localFolder_;
    int interactive_ = 0;
    std::string stopDllProgID_;
    int officeCall_ = 1;
    int browserType_ = 1;
    int netscapeKind_ = 4;
};

}  // namespace mv::addinsetup
