#pragma once
// The add-in page (222): one check box turns the suite's add-in for the word
// processor on or off for every installed version (2003, 2002, 2000), a
// button lists the versions and their add-in state. The page acts at once;
// OK and Cancel change nothing here.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "options/font_options.h"
#include "options/office_suite_access.h"
#include "platform/win32/types.h"

class QCheckBox;
class QPushButton;

namespace mv::options {

inline constexpr int kAddinPageTemplate = 222;
inline constexpr int kWaitDialogTemplate = 101;
inline constexpr int kAddinAppDialogTemplate = 223;

// Every box of this page has this caption, whatever the interface language.
inline constexpr char kAddinBoxCaption[] = "マルチリンガル 共通環境設定";
inline constexpr char kRemoverProgID[] = "TZDelOfficeAddin.DelOfficeAddinClass";
inline constexpr char kRemoverFile[] = "libTZDelOfficeAddin.so";
// The word processor's per-user add-in list (HKCU), one key per add-in ProgID.
inline constexpr char kWordAddinsKey[] = "Software\\Microsoft\\Office\\Word\\Addins";

// State bits of one version.
inline constexpr DWORD kWordInstalled = 1;
inline constexpr DWORD kAddinRegistered = 2;
inline constexpr DWORD kAddinServerPresent = 4;

// One word-processor version and its values.
struct WordVersion {
    const char* name;          // "Word2003": marker, file value, ProgID values' prefix
    const char* displayName;   // "LibreOffice Writer 7"
    const char* installKey;    // HKLM
    int code;                  // the wait dialog's version code: 21, 11, 1
};
const std::array<WordVersion, 3>& WordVersions();

// Write access to HKLM "SOFTWARE\Merovance": a value can be written there.
bool HasMachineWriteAccess();

class AddinOptions : public PreferencesEditorPage {
    Q_OBJECT

public:
    // A message box: text, caption and MB_* style.
    using BoxShower = std::function<void(const std::string& text, const std::string& caption, UINT style)>;

    // Reads the installation values and registers the removal component when
    // some version is installed or has the add-in. Null: this system's access.
    explicit AddinOptions(std::shared_ptr<OfficeSuiteAccess> office = nullptr);
    ~AddinOptions() override;

    void LoadFromPreferences() override;
    void SaveToPreferences() override {}
    void UpdateControls() override {}
    bool ValidatePage() override { return true; }

    // The check box was clicked (it has toggled already).
    void OnUseWordAddin();
    void OnShowApplications();

    DWORD WordAddinState(int version) const;
    DWORD AnyWordAddinState() const;

    // Registration and removal of one version (0: 2003, 1: 2002, 2: 2000).
    void RegisterWordAddin(int version);
    void RemoveWordAddin(int version);
    void RemoveAddins();
    // Shows the wait dialog, which runs RemoveWordAddin for its version code.
    virtual void RunWaitDialog(int code);

    bool IsApplicationRunning(const std::string& windowText, const std::string& executable, const std::string& message);
    // `listed` false when the process list could not be read.
    bool IsProcessRunning(const std::string& executable, bool& listed);
    bool CheckRights();

    // Where this page's boxes go (a Qt box by default) and how rights are tested.
    void SetBoxShower(BoxShower shower) { showBox_ = std::move(shower); }
    void SetRightsCheck(std::function<bool()> check) { rights_ = std::move(check); }

    QCheckBox* UseBox() const { return useBox_; }
    QPushButton* ApplicationsButton() const { return applications_; }
    bool HasRemover() const { return hasRemover_; }
    const std::string& RemoverPath() const { return removerPath_; }
    OfficeSuiteAccess& Office() const { return *office_; }

private:
    void LoadSettings();
    void ReleaseRemover();
    void SuspendStopServer();
    void ResumeStopServer();
    void ShowWarning(const std::string& text, UINT style);
    void ShowSystemError(DWORD error, const std::string& text);

    std::shared_ptr<OfficeSuiteAccess> office_;
    BoxShower showBox_;
    std::function<bool()> rights_;
    std::string removerPath_;
    bool removerRegistered_ = false;
    bool hasRemover_ = false;
    std::string addinFolder_;
    std::array<std::string, 3> files_;
    std::array<std::string, 3> wordProgIDs_;
    std::array<std::string, 3> addinProgIDs_;
    DWORD waitTime_ = 5;
    bool officeCall_ = true;
    std::string stopDllProgID_;
    std::string stopServerPath_;
    bool stopServerSuspended_ = false;
    QCheckBox* useBox_ = nullptr;
    QPushButton* applications_ = nullptr;
};

}  // namespace mv::options
