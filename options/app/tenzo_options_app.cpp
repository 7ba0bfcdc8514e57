#include "options/app/tenzo_options_app.h"

#include <filesystem>

#include "addinsetup/host_discovery.h"
#include "clientbase/appbase/app_template_command_line.h"
#include "clientbase/appbase/com_server_start.h"
#include "examples/applet/version_strings.h"
#include "options/app/tenzo_common_preferences_editor.h"
#include "platform/atl/server/server_module.h"
#include "platform/win32/sync.h"

namespace mv::options {

namespace {

// Ends the event loop once the last applet object is gone.
class OptionsServerModule final : public atl::ServerModule {
protected:
    void OnLastUnlock() override {
        if (auto* app = client::AppBase::Instance()) QMetaObject::invokeMethod(app, "quit", Qt::QueuedConnection);
    }
};

OptionsServerModule& Module() {
    static OptionsServerModule module;
    return module;
}

}  // namespace

TenzoOptionsApp::TenzoOptionsApp(int& argc, char** argv) : AppBase(argc, argv) {
    Module();
    setQuitOnLastWindowClosed(false);
}

TenzoOptionsApp::~TenzoOptionsApp() = default;

bool TenzoOptionsApp::InitApplicationInstance() {
    try {
        SettleEditorUILanguage();
        const client::AppTemplateCommandLine commandLine;
        client::ServerObjectMap map;
        map.objects.push_back({&CLSID_TenzoCommonPreferencesEditor, &MakeTenzoCommonPreferencesEditorFactory, 0, {}});
        map.typeLibrary = &interfaces::kTENZOOPTIONSLib;
        server_ = std::make_unique<client::ComServerStart>(std::move(map));
        if (!InitialiseServer(*server_, kOptionsRegistryScript)) return false;
        // The add-in page finds the word processor among the hosts' classes,
        // brought up to date as the add-in manager does at its start.
        addinsetup::HostDiscovery(addinsetup::HostPlaces::System()).Run();
        if (commandLine.HasSwitch("Embedding") || commandLine.HasSwitch("Automation")) return true;

        // Kept for the process: a second stand-alone start makes no sheet.
        HANDLE mutex = CreateMutexA(nullptr, TRUE, kStandAloneMutex);
        if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return false;
        ComPtr<CTenzoCommonPreferencesEditor> applet = MakeComObject<CTenzoCommonPreferencesEditor>();
        applet->Command(0, nullptr, nullptr);
        return true;
    } catch (...) {
        return false;
    }
}

int TenzoOptionsApp::ExitApplicationInstance() {
    server_.reset();
    return 0;
}

std::unique_ptr<client::RunningInstance> TenzoOptionsApp::FindRunningInstance() {
    return client::FindInstanceByTag(InstanceTag());
}

QWidget* TenzoOptionsApp::InstanceWindow() const { return ProcessSheet(); }

void TenzoOptionsApp::WinHelp() {
    const std::string path = applet::ProgramFilePath();
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.rfind('.');
    // Programs here have no extension: theirs is replaced, else "chm" is added.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string helpPath = hasExtension ? path.substr(0, dot) : path;
    if (std::filesystem::exists(helpPath + ".chm")) return client::ShowHtmlHelp(helpPath, 0);
    // Without a help file of its own: its page in the interface language.
    client::ShowHtmlHelp(HelpFilePath(ModuleDirectory()) + "/TenzoOptions", 0);
}

}  // namespace mv::options
