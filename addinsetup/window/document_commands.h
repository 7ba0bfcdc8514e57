#pragma once
// The window's commands over the document: every state word and command is
// the document's own operation. A registry key that cannot be had while a
// state is read keeps the word last read, and ends an operation as failed,
// so that no exception reaches the window's event loop.

#include "addinsetup/window/addin_setup_commands.h"

namespace mv::addinsetup {

class DocumentCommands : public AddinSetupCommands {
public:
    // The document's view hints reach the window through this object.
    explicit DocumentCommands(CPiloAddinSetupDoc& doc);
    ~DocumentCommands() override;
    DocumentCommands(const DocumentCommands&) = delete;
    DocumentCommands& operator=(const DocumentCommands&) = delete;

    CPiloAddinSetupDoc* Document() override { return &doc_; }
    DWORD GetWebTranslationState() override;
    DWORD GetMailTranslationState() override;
    int IsPrefsEditorPresent() override;
    DWORD GetBrowserExtrasState() override;
    int IsSpeechAgentPresent() override;
    DWORD GetApplicationStatus(int row) override;
    int GetBrowserType() override;
    int SetBrowserType(int type) override;
    bool IsSecondBrowserInstalled() override;
    int IsInstanceRunning(const std::string& mutexName) override;
    int GetTabStatus() override;
    void SetTabStatus(int tab) override;
    void CleanUpRegistrations() override;
    void ReleaseResources() override;

    int EnableWebTranslation() override;
    int DisableWebTranslation() override;
    int EnableMailTranslation() override;
    int DisableMailTranslation() override;
    int ShowWebConfiguration() override;
    int ShowMailConfiguration() override;
    int ShowPreferencesEditor() override;
    int EditIEContextMenu() override;
    int RemoveIEContextMenu() override;
    int EditPanelStartSetting() override;
    int RelocateUserDataFolder() override;
    int ShowSpeechSettings() override;
    // Row 0-5 the application's add-ins, 6 the Japanese word processor's.
    int InstallAddins(int row) override;
    int RemoveAddins(int row) override;
    // Through the document's dialogs (none: nothing shows).
    int ShowSupportedApplications() override;
    int ShowAboutBox() override;

    std::string AddinFileName(const std::string& label) override;
    std::string AddinFolderPath(const std::string& name) override;

private:
    CPiloAddinSetupDoc& doc_;
    DWORD web_ = 0;
    DWORD mail_ = 0;
};

}  // namespace mv::addinsetup
