#include "addinsetup/window/document_commands.h"

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/window/addin_dialogs.h"
#include "addinsetup/window/command_rules.h"
#include "addinsetup/window/window_tables.h"
#include "platform/win32/sync.h"

namespace mv::addinsetup {

namespace {

// The toggle command of each row, whose menu text names the application.
constexpr int kRowToggles[kApplicationRows] = {32825, 32826, 32827, 32830, 32828, 32829, 32831};

}  // namespace

DWORD DocumentCommands::GetApplicationStatus(int row) {
    if (row == kTaroRow) return doc_.detection().GetTaroStatus();
    if (row < 0 || row >= kApplicationRows) return 0;
    return doc_.detection().GetApplicationStatus(static_cast<Application>(row));
}

int DocumentCommands::GetBrowserType() { return doc_.GetBrowserType(); }

int DocumentCommands::SetBrowserType(int type) {
    try {
        return doc_.SetBrowserType(type);
    } catch (...) {
        // The browser key could not be written: the choice stays unstored.
        return 0;
    }
}

bool DocumentCommands::IsSecondBrowserInstalled() {
    return CPiloAddinSetupDoc::IsNetscapeInstalled(6) != 0 || CPiloAddinSetupDoc::IsNetscapeInstalled(4) != 0;
}

int DocumentCommands::IsInstanceRunning(const std::string& mutexName) {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, mutexName.c_str());
    if (!mutex) return 0;
    CloseHandle(mutex);
    return 1;
}

int DocumentCommands::GetTabStatus() { return doc_.GetTabStatus(); }
void DocumentCommands::SetTabStatus(int tab) { doc_.SetTabStatus(tab); }
void DocumentCommands::ReleaseResources() { doc_.ReleaseResources(); }

int DocumentCommands::ShowSupportedApplications() {
    CSupportedAppsDlg dialog(nullptr);
    for (int row = 0; row < kApplicationRows; ++row) {
        dialog.AddRow(ApplicationName(kRowToggles[row]), static_cast<unsigned short>(GetApplicationStatus(row) & 3));
    }
    dialog.exec();
    return 1;
}

std::string DocumentCommands::AddinFileName(const std::string& label) {
    return doc_.installation().File(label);
}

std::string DocumentCommands::AddinFolderPath(const std::string& name) { return doc_.AddinFolderPath(name); }

}  // namespace mv::addinsetup
