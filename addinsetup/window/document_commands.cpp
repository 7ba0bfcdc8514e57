/*
 * Carries out the window's commands by forwarding them to the document, so the view depends on the
 * AddinSetupCommands interface alone. Operations run through Guarded report a missing registry key
 * as 0, while the web and mail state queries fall back on the last value read. Table rows are
 * translated to the document's application calls, with kTaroRow going to calls of its own. Between
 * construction and destruction the object also receives the document's hints and hands them to
 * NotifyView.
 */
#include "addinsetup/window/document_commands.h"

#include "addinsetup/addin_setup_doc.h"
#include "clientbase/appbase/shared_pref_files.h"
#include "examples/applet/registry_helpers.h"

namespace mv::addinsetup {

namespace {

constexpr UINT kProductNameString = 132;

// The operation's result, or 0 when a registry key it needs cannot be had.
template <typename Operation>
int Guarded(Operation operation) {
    try {
        return operation();
    } catch (const mv::client::RegistryEntryNotFound&) {
        // The caller cannot tell this 0 from one the operation returned itself. Other exception
        // types pass through.
        return 0;
    }
}

}  // namespace

DocumentCommands::DocumentCommands(CPiloAddinSetupDoc& doc) : doc_(doc) {
    // The handler captures this object, and the destructor uses the document again, so the
    // document must outlive this object.
    doc_.SetViewHintHandler([this](int hint) { NotifyView(hint); });
}

// Without this the document would keep a handler pointing at a destroyed object and call it on its
// next hint.
DocumentCommands::~DocumentCommands() { doc_.SetViewHintHandler(nullptr); }

DWORD DocumentCommands::GetWebTranslationState() {
    try {
        // The assignment happens after the call has returned, so a throw leaves web_ untouched: if
        // the last reading was 1, the caller gets 1 again.
        web_ = doc_.GetWebTranslationState();
    } catch (const mv::client::RegistryEntryNotFound&) {
        // The proxy's key could not be had: the page keeps what it shows.
    }
    return web_;
}

DWORD DocumentCommands::GetMailTranslationState() {
    try {
        // Mail has its own member and its own catch, so a missing key here does not disturb the
        // web state.
        mail_ = doc_.GetMailTranslationState();
    } catch (const mv::client::RegistryEntryNotFound&) {
    }
    return mail_;
}

int DocumentCommands::IsPrefsEditorPresent() { return doc_.IsPrefsEditorPresent(); }
DWORD DocumentCommands::GetBrowserExtrasState() { return doc_.GetBrowserExtrasState(); }
int DocumentCommands::IsSpeechAgentPresent() { return doc_.IsSpeechAgentPresent(); }

DWORD DocumentCommands::GetApplicationStatus(int row) {
    // This row is singled out before the range test because it has its own status call and is
    // never cast to Application. For the other rows the cast requires row numbers and Application
    // values to agree.
    if (row == kTaroRow) return doc_.detection().GetTaroStatus();
    if (row < 0 || row >= kApplicationRows) return 0;
    return doc_.detection().GetApplicationStatus(static_cast<Application>(row));
}

int DocumentCommands::GetBrowserType() { return doc_.GetBrowserType(); }

int DocumentCommands::SetBrowserType(int type) {
    // The browser key could not be written: the choice stays unstored.
    return Guarded([&] { return doc_.SetBrowserType(type); });
}

bool DocumentCommands::IsSecondBrowserInstalled() {
    // Version 4 is looked up only when version 6 is not found; either one is enough.
    return CPiloAddinSetupDoc::IsNetscapeInstalled(6) != 0 || CPiloAddinSetupDoc::IsNetscapeInstalled(4) != 0;
}

int DocumentCommands::IsInstanceRunning(const std::string& mutexName) {
    return CPiloAddinSetupDoc::IsInstanceRunning(mutexName);
}

int DocumentCommands::GetTabStatus() { return doc_.GetTabStatus(); }
void DocumentCommands::SetTabStatus(int tab) { doc_.SetTabStatus(tab); }
void DocumentCommands::CleanUpRegistrations() { doc_.CleanUpRegistrations(); }
void DocumentCommands::ReleaseResources() { doc_.ReleaseResources(); }

// These four switches touch registry keys that may be missing, so they are guarded; the
// configuration and editor calls after them go straight to the document, and what those throw
// reaches the caller.
int DocumentCommands::EnableWebTranslation() { return Guarded([this] { return doc_.EnableWebTranslation(); }); }
int DocumentCommands::DisableWebTranslation() { return Guarded([this] { return doc_.DisableWebTranslation(); }); }
int DocumentCommands::EnableMailTranslation() { return Guarded([this] { return doc_.EnableMailTranslation(); }); }
int DocumentCommands::DisableMailTranslation() { return Guarded([this] { return doc_.DisableMailTranslation(); }); }
int DocumentCommands::ShowWebConfiguration() { return doc_.ShowWebConfiguration(); }
int DocumentCommands::ShowMailConfiguration() { return doc_.ShowMailConfiguration(); }
int DocumentCommands::ShowPreferencesEditor() { return doc_.ShowPreferencesEditor(); }
int DocumentCommands::EditIEContextMenu() { return doc_.EditIEContextMenu(); }
int DocumentCommands::RemoveIEContextMenu() { return doc_.RemoveIEContextMenu(); }
int DocumentCommands::EditPanelStartSetting() { return doc_.EditPanelStartSetting(); }
int DocumentCommands::RelocateUserDataFolder() { return doc_.ChangeUserDataFolder(); }
int DocumentCommands::ShowSpeechSettings() { return doc_.ShowSpeechSettings(); }

int DocumentCommands::InstallAddins(int row) {
    if (row == kTaroRow) return doc_.InstallTaroAddin();
    // A row outside the table returns 0 without calling the document, the same value a guarded
    // operation gives on failure.
    if (row < 0 || row >= kApplicationRows) return 0;
    return doc_.InstallApplicationAddins(static_cast<Application>(row));
}

int DocumentCommands::RemoveAddins(int row) {
    // The word processor's removal runs its clean-up macro.
    if (row == kTaroRow) return doc_.RemoveTaroAddin(1);
    if (row < 0 || row >= kApplicationRows) return 0;
    return doc_.RemoveApplicationAddins(static_cast<Application>(row));
}

int DocumentCommands::ShowSupportedApplications() { return doc_.ShowSupportedApplications(); }

int DocumentCommands::ShowAboutBox() {
    AddinDialogs* dialogs = doc_.dialogs();
    // Without a dialogs object nothing is read or shown, and the result is 0.
    if (!dialogs) return 0;
    std::string name;
    // The name comes from ReadProductName first; the string resource serves when that returns
    // false, so the box has a title text in both cases.
    if (!applet::ReadProductName(name)) name = LoadAddinString(kProductNameString);
    dialogs->About(name);
    return 1;
}

std::string DocumentCommands::AddinFileName(const std::string& label) { return doc_.installation().File(label); }

std::string DocumentCommands::AddinFolderPath(const std::string& name) { return doc_.AddinFolderPath(name); }

}  // namespace mv::addinsetup
