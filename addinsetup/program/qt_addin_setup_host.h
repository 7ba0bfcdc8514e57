#pragma once
// The add-in manager's window and document operations for the application
// object, on Qt. Install-all and remove-all are also recorded (HKCU
// Software\Merovance\PiloAddinSetup\Calls); remove-all runs on a document.

#include <memory>

#include "addinsetup/addin_setup_app.h"
#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/window/addin_setup_commands.h"
#include "addinsetup/window/main_frame.h"

namespace mv::addinsetup {

inline constexpr char kRecordedCallsKey[] = "Software\\Merovance\\PiloAddinSetup\\Calls";

class QtAddinSetupHost final : public AddinSetupWindowHost, public AddinSetupOperations {
public:
    void SetApp(CPiloAddinSetupApp* app) { app_ = app; }

    bool CreateMainWindow() override;
    bool HasMainWindow() const override { return frame_ != nullptr; }
    void BringMainWindowForward() override;
    void HideMainWindow() override;
    void StopStatusPolling() override {}
    void PostClose() override;
    long WindowNumber() const override { return frame_ ? 1 : 0; }
    void EndApplication() override;
    void DestroyMainWindow();
    CMainFrame* Frame() const { return frame_.get(); }

    // "InstallAll" = "1", "RemoveAll" = "<messages>,<add-ins>,<settings>".
    int InstallAll() override;
    int RemoveAll(int messages, int removeAddins, int removeSettings) override;

private:
    CPiloAddinSetupApp* app_ = nullptr;
    std::unique_ptr<CPiloAddinSetupDoc> doc_;
    std::unique_ptr<AddinSetupCommands> commands_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<AddinDialogs> dialogs_;
};

}  // namespace mv::addinsetup
