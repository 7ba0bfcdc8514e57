#pragma once
// The window's commands over the document as far as the document offers
// them: the applications' status words, the browser choice, the tab status
// and the add-in files. The proxy switches, the component states and the
// install and removal flows answer "absent" and do nothing here until the
// document's operations take over this interface.

#include "addinsetup/window/addin_setup_commands.h"

namespace mv::addinsetup {

class DocumentCommands : public AddinSetupCommands {
public:
    explicit DocumentCommands(CPiloAddinSetupDoc& doc) : doc_(doc) {}

    CPiloAddinSetupDoc* Document() override { return &doc_; }
    DWORD GetWebTranslationState() override { return 0; }
    DWORD GetMailTranslationState() override { return 0; }
    int IsPrefsEditorPresent() override { return 0; }
    DWORD GetBrowserExtrasState() override { return 0; }
    int IsSpeechAgentPresent() override { return 0; }
    DWORD GetApplicationStatus(int row) override;
    int GetBrowserType() override;
    int SetBrowserType(int type) override;
    bool IsSecondBrowserInstalled() override;
    int IsInstanceRunning(const std::string& mutexName) override;
    int GetTabStatus() override;
    void SetTabStatus(int tab) override;
    void CleanUpRegistrations() override {}
    void ReleaseResources() override;

    int EnableWebTranslation() override { return 0; }
    int DisableWebTranslation() override { return 0; }
    int EnableMailTranslation() override { return 0; }
    int DisableMailTranslation() override { return 0; }
    int ShowWebConfiguration() override { return 0; }
    int ShowMailConfiguration() override { return 0; }
    int ShowPreferencesEditor() override { return 0; }
    int EditIEContextMenu() override { return 0; }
    int RemoveIEContextMenu() override { return 0; }
    int EditPanelStartSetting() override { return 0; }
    int RelocateUserDataFolder() override { return 0; }
    int ShowSpeechSettings() override { return 0; }
    int InstallAddins(int) override { return 0; }
    int RemoveAddins(int) override { return 0; }
    // The supported-applications dialog with the rows of the add-in page.
    int ShowSupportedApplications() override;
    int ShowAboutBox() override { return 0; }

    std::string AddinFileName(const std::string& label) override;
    std::string AddinFolderPath(const std::string& name) override;

private:
    CPiloAddinSetupDoc& doc_;
};

}  // namespace mv::addinsetup
