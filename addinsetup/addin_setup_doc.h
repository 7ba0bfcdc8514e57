#pragma once
// The add-in manager's document: everything it knows about the machine (the
// installation data, the folders, the newest host of each application, the
// browser chosen for web translation) and the small services every command
// reaches the machine through.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addinsetup/addin_operations.h"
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
        // The removal object's library; empty: the one beside the running program.
        std::string removalObjectFile;
        // Makes the speech agent; none without it.
        SpeechAgentFactory speechAgent;
        // The bar's host program; empty: the one beside the running program.
        std::string browserBarHost;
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
    // Runs the program with the arguments to its end: its exit code, -1 when it did not run or end.
    static int RunProgram(const std::string& path, const std::vector<std::string>& arguments);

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

    // ---- Operations (addin_registration.cpp, addin_install.cpp, addin_removal.cpp,
    // proxy_run_control.cpp, settings_commands.cpp, user_data_relocation.cpp).
    // Each returns 1 (done, or nothing to do) or 0 (failure, already reported)
    // unless said otherwise.

    // The window's seams; without dialogs every dialog answers as cancelled
    // and the removal box runs its step at once.
    void SetDialogs(AddinDialogs* dialogs) { dialogs_ = dialogs; }
    AddinDialogs* dialogs() const { return dialogs_; }
    // Receives the hints kHintWebOn ... kHintMailOff.
    void SetViewHintHandler(std::function<void(int hint)> handler) { viewHint_ = std::move(handler); }
    void UpdateAllViews(int hint) const;
    void SetRemover(std::unique_ptr<OfficeAddinRemover> remover);
    OfficeAddinRemover* remover() const { return remover_.get(); }
    void SetProxyConfigureFactory(ProxyConfigureFactory factory) { proxyConfigure_ = std::move(factory); }
    void SetComponentLauncher(ComponentLauncher launcher) { launcher_ = std::move(launcher); }
    void SetFreeSpaceReader(FreeSpaceReader reader) { freeSpace_ = std::move(reader); }

    // Registration layout.
    void SetAddinLoadValues(const std::string& parent, const std::string& progID);
    int FindExcel97OpenEntry(std::string& name) const;
    int SuspendStopComponent();
    int ResumeStopComponent();

    // Installing: the per-application commands (registry check, then the versions newest first).
    int InstallApplicationAddins(Application application);
    int InstallWordAddins() { return InstallApplicationAddins(Application::kWord); }
    int InstallExcelAddins() { return InstallApplicationAddins(Application::kExcel); }
    int InstallOutlookAddins() { return InstallApplicationAddins(Application::kOutlook); }
    int InstallPowerPointAddins() { return InstallApplicationAddins(Application::kPowerPoint); }
    int InstallAccessAddins() { return InstallApplicationAddins(Application::kAccess); }
    int InstallFrontPageAddins() { return InstallApplicationAddins(Application::kFrontPage); }
    int InstallVersionAddin(Application application, int column);
    int InstallWord98Addin();
    int InstallExcel97Addin();
    int InstallPowerPoint97Addin();
    int InstallTaroAddin();
    // Every application's add-ins and the browser bar; 1 when no step failed
    // (a running host is skipped, as the per-application commands skip it).
    int InstallAll();
    // 1 when no row keeps its add-in registered afterwards.
    int RemoveAll(int messages, int unregister, int callOffice);
    // Clears the records of add-ins whose host or add-in has gone; no message.
    int CleanUpRegistrations();
    // The rows of our hosts (rows without a host ProgID are left out), then the dialog.
    std::vector<SupportedApplication> SupportedApplications() const;
    int ShowSupportedApplications();

    // Removing.
    int RemoveVersionAddin(Application application, int column, int unregister, int callOffice);
    int RemoveWord98Addin();
    int RemoveExcel97Addin();
    int RemovePowerPoint97Addin();
    int RemoveTaroAddin(int runMacro);
    // Opens the removal box for each registered 2003, 2002, 2000 row, then the older row.
    int RemoveApplicationAddins(Application application);
    // The removal box's kinds: 1-6 the 2000 column, 11-16 2002, 17-22 2003.
    static bool KindRow(int kind, Application& application, int& column);
    // The box's running check (kinds 1-6 only); 1 when the host runs.
    int IsKindRunning(int kind);
    // The box's step: the row's removal without unregistering, calling the removal object.
    int RemoveAddinOfKind(int kind);

    // Proxy run control and suite settings.
    DWORD GetWebTranslationState();
    DWORD GetMailTranslationState();
    int EnableWebTranslation();
    int DisableWebTranslation();
    int EnableMailTranslation();
    int DisableMailTranslation();
    static int IsInstanceRunning(const std::string& mutexName);
    int IsWebConfigureRunning();
    int IsMailConfigureRunning();
    DWORD GetBrowserExtrasState();
    int RemoveIEContextMenu();
    // The browser bar in the user's Chromium (browser_bar_install.cpp):
    // installed through its host program's registration, never while
    // Chromium runs; nothing to do without a Chromium that can take it.
    int IsBarChromiumFound() const;
    int IsBrowserBarInstalled() const;
    int InstallBrowserBar();
    int RemoveBrowserBar();
    const std::string& browserBarHost() const { return browserBarHost_; }
    int IsPrefsEditorPresent();
    int IsSpeechAgentPresent();
    // Sends the speech agent a command with a text (CTAKernel::taCommand): 1
    // when it took it; 0 without an agent or when the call failed (reported).
    int SpeechAgentCommand(LONG command, const std::string& text);

    // Settings commands.
    int ShowWebConfiguration();
    int ShowMailConfiguration();
    int ShowPreferencesEditor();
    int EditIEContextMenu();
    int EditPanelStartSetting();
    int ShowSpeechSettings();
    // The operation panel starts with the tools: HKCU Software\Merovance\TenzoIP "StartPanelWithTools".
    static bool GetPanelStartFlag();
    static void SetPanelStartFlag(bool on);

    // User data folder relocation.
    int ChangeUserDataFolder();
    int AddIfRunning(std::vector<std::string>& names, const std::string& mutexName, const std::string& displayName);
    std::string BrowseForUserFolder();
    void AskAndCopyUserData(const std::string& oldFolder, const std::string& newFolder);
    static void CopyFolderTree(const std::string& source, const std::string& target, bool keepExisting);

private:
    void ReadOfficeInformation();
    void ReadBrowserType();
    void CreateRemovalObject();
    bool JoinCom();
    void CreateSpeechAgent(const SpeechAgentFactory& factory);

    int initialised_ = 0;
    std::string removalObjectFile_;
    std::string browserBarHost_;
    bool comJoined_ = false;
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

    AddinDialogs* dialogs_ = nullptr;
    std::function<void(int)> viewHint_;
    std::unique_ptr<OfficeAddinRemover> remover_;
    std::unique_ptr<SpeechAgent> speechAgent_;
    ProxyConfigureFactory proxyConfigure_;
    ComponentLauncher launcher_;
    FreeSpaceReader freeSpace_;
    std::string stopServerPath_;
    int stopUnregistered_ = 0;
    // Proxy switch-ons of this process and what it saw running (see proxy_run_control.cpp).
    std::int64_t webSwitchedOn_ = 0, mailSwitchedOn_ = 0;
    bool webSeenRunning_ = false, mailSeenRunning_ = false;
};

}  // namespace mv::addinsetup
