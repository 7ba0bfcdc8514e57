// The settings page's commands that open the settings of the suite's other
// components: the proxies' configuration applets, the preferences editor,
// the browser's context-menu entries, the operation panel's start and the
// speech read-out (no speech agent is registered here).

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/component_list.h"
#include "addinsetup/ie_menu_ext_list.h"
#include "addinsetup/office_detection.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

constexpr char kSuiteKey[] = "Software\\Merovance\\TenzoIP";
constexpr char kPanelStartValue[] = "StartPanelWithTools";
// The speech agent's command that shows its settings.
constexpr LONG kSpeechSettingsCommand = 9;

}  // namespace

namespace {

// Starts the component's local server with the switches of its registration;
// a component that cannot be started changes nothing.
bool LaunchComponent(CPiloAddinSetupDoc& doc, const ComponentLauncher& launcher, const std::string& progID) {
    if (launcher) return launcher(progID);
    std::string program;
    std::string classId;
    std::string command;
    if (!FindProgIDServer(progID, program) ||
        !ReadBoundedString(HKEY_CLASSES_ROOT, progID + "\\CLSID", nullptr, 260, classId) ||
        !ReadBoundedString(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\LocalServer32", nullptr, 260, command) ||
        command.compare(0, program.size(), program) != 0) {
        return false;
    }
    std::string options = command.substr(program.size());
    while (!options.empty() && options.front() == ' ') options.erase(0, 1);
    return doc.StartProgram(program, options.empty() ? nullptr : &options, nullptr) != 0;
}

}  // namespace

int CPiloAddinSetupDoc::ShowWebConfiguration() {
    LaunchComponent(*this, launcher_, "PiloTQWebConfigure.Application");
    return 1;
}

int CPiloAddinSetupDoc::ShowMailConfiguration() {
    LaunchComponent(*this, launcher_, "PiloTQMailConfigure.Application");
    return 1;
}

int CPiloAddinSetupDoc::ShowPreferencesEditor() {
    LaunchComponent(*this, launcher_, "PiloTXPrefsEditor.Application");
    return 1;
}

int CPiloAddinSetupDoc::EditIEContextMenu() {
    if (running_.IsRowRunning(running_rows::kBrowser)) return 1;
    // The entries are the bar's: without the bar in Chromium they would show nothing.
    if (!InstallBrowserBar()) return 0;
    CIEMenuExtList entries;
    entries.LoadComponentEntries();
    entries.ReadRegisteredEntries();
    entries.BuildAvailableList();
    if (GetFirstIEContextMenuStatus() == 0) entries.ResetToDefaults();
    if (!dialogs_ || dialogs_->IEContextMenu(entries) != kDialogOk) return 1;
    entries.RemoveRegisteredEntries();
    entries.WriteRegisteredEntries();
    SetFirstIEContextMenuStatus();
    return 1;
}

bool CPiloAddinSetupDoc::GetPanelStartFlag() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSuiteKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const bool read = RegQueryValueExA(key, kPanelStartValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_DWORD;
    RegCloseKey(key);
    return read && value != 0;
}

void CPiloAddinSetupDoc::SetPanelStartFlag(bool on) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSuiteKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    const DWORD value = on ? 1 : 0;
    RegSetValueExA(key, kPanelStartValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

int CPiloAddinSetupDoc::EditPanelStartSetting() {
    bool flag = GetPanelStartFlag();
    if (dialogs_ && dialogs_->PanelStart(flag) == kDialogOk) SetPanelStartFlag(flag);
    return 1;
}

int CPiloAddinSetupDoc::ShowSpeechSettings() {
    SpeechAgentCommand(kSpeechSettingsCommand, "");
    return 1;
}

}  // namespace mv::addinsetup
