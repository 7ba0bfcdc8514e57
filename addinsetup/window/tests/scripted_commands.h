/*
 * Stands in for the real document behind the window. Queries answer from public fields that a test
 * sets beforehand, while operations do no work: they append their name to calls and report 1. The
 * four web and mail switches also send the view the matching hint, but leave the web and mail
 * words as they were, so a test that wants a changed state must set it before the switch. Because
 * calls keeps the order, a test can check the sequence as well as the content.
 */
#pragma once
// A scripted document for the window's tests: state words set by the test,
// every operation recorded by name.

#include <string>
#include <vector>

#include "addinsetup/window/addin_setup_commands.h"
#include "clientbase/appbase/shared_pref_files.h"

namespace mv::addinsetup::testing {

class ScriptedCommands final : public AddinSetupCommands {
public:
    DWORD web = 0, mail = 0, extras = 0;
    int prefs = 0, speech = 0, browserType = 1, tab = 0;
    // Indexed directly by GetApplicationStatus without a range check, so a row must lie between 0
    // and kApplicationRows - 1.
    DWORD applications[kApplicationRows] = {};
    bool secondBrowser = false;
    // The web state's registry key cannot be had.
    bool registryFails = false;
    int running = 1;
    std::vector<std::string> calls;
    std::string folder;
    // Key and result pairs for AddinFileName, searched from the front: of two pairs with the same
    // key the first wins.
    std::vector<std::pair<std::string, std::string>> files;

    CPiloAddinSetupDoc* Document() override { return nullptr; }
    DWORD GetWebTranslationState() override {
        // Thrown before web is read, so the value in web has no effect while registryFails is set.
        if (registryFails) throw mv::client::RegistryEntryNotFound();
        return web;
    }
    DWORD GetMailTranslationState() override { return mail; }
    int IsPrefsEditorPresent() override { return prefs; }
    DWORD GetBrowserExtrasState() override { return extras; }
    int IsSpeechAgentPresent() override { return speech; }
    DWORD GetApplicationStatus(int row) override { return applications[row]; }
    int GetBrowserType() override { return browserType; }
    // The assignment runs inside the argument, so the new type is stored before the text is built:
    // SetBrowserType(2) leaves browserType at 2 and records "SetBrowserType 2".
    int SetBrowserType(int type) override { return Call("SetBrowserType " + std::to_string(browserType = type)); }
    bool IsSecondBrowserInstalled() override { return secondBrowser; }
    int IsInstanceRunning(const std::string& name) override {
        // The question is recorded too, but Call's 1 is dropped; the answer comes from running,
        // whatever the name.
        Call("IsInstanceRunning " + name);
        return running;
    }
    int GetTabStatus() override { return tab; }
    void SetTabStatus(int value) override { tab = value; }
    void CleanUpRegistrations() override { Call("CleanUpRegistrations"); }
    void ReleaseResources() override { Call("ReleaseResources"); }
    // Recorded before the view is told, so that anything the hint sets off finds this entry
    // already in calls.
    int EnableWebTranslation() override { Call("EnableWebTranslation"); NotifyView(kViewHintWebOn); return 1; }
    int DisableWebTranslation() override { Call("DisableWebTranslation"); NotifyView(kViewHintWebOff); return 1; }
    int EnableMailTranslation() override { Call("EnableMailTranslation"); NotifyView(kViewHintMailOn); return 1; }
    int DisableMailTranslation() override { Call("DisableMailTranslation"); NotifyView(kViewHintMailOff); return 1; }
    int ShowWebConfiguration() override { return Call("ShowWebConfiguration"); }
    int ShowMailConfiguration() override { return Call("ShowMailConfiguration"); }
    int ShowPreferencesEditor() override { return Call("ShowPreferencesEditor"); }
    int EditIEContextMenu() override { return Call("EditIEContextMenu"); }
    int RemoveIEContextMenu() override { return Call("RemoveIEContextMenu"); }
    int EditPanelStartSetting() override { return Call("EditPanelStartSetting"); }
    int RelocateUserDataFolder() override { return Call("RelocateUserDataFolder"); }
    int ShowSpeechSettings() override { return Call("ShowSpeechSettings"); }
    // The row becomes part of the entry: row 3 is recorded as "InstallAddins 3".
    int InstallAddins(int row) override { return Call("InstallAddins " + std::to_string(row)); }
    int RemoveAddins(int row) override { return Call("RemoveAddins " + std::to_string(row)); }
    int ShowSupportedApplications() override { return Call("ShowSupportedApplications"); }
    int ShowAboutBox() override { return Call("ShowAboutBox"); }
    std::string AddinFileName(const std::string& value) override {
        for (const auto& [key, file] : files) {
            if (key == value) return file;
        }
        return {};
    }
    std::string AddinFolderPath(const std::string& name) override { return folder + "/" + name; }

private:
    int Call(const std::string& name) {
        calls.push_back(name);
        return 1;
    }
};

}  // namespace mv::addinsetup::testing
