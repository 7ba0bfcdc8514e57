/*
 * Stands in for the user in tests of the add-in operations. A test sets the answer fields, runs an
 * operation, and then reads from `opened` which dialogs came up and in what order. Most methods
 * only record and answer, but RemovingAddin also works on the document it is given.
 */
#pragma once
// Recording dialogs for the operations' tests: each answer is set before the
// call, each opening is recorded.

#include <string>
#include <vector>

#include "addinsetup/addin_operations.h"
#include "addinsetup/addin_setup_doc.h"

namespace mv::addinsetup::testing {

class RecordingDialogs final : public AddinDialogs {
public:
    void About(const std::string& name) override { opened.push_back("about " + name); }
    int IEContextMenu(CIEMenuExtList&) override {
        opened.push_back("139");
        return contextMenuAnswer;
    }
    int PanelStart(bool& flag) override {
        // The flag is recorded as it came in, before an OK answer replaces it; a Cancel leaves the
        // caller's value alone.
        opened.push_back(flag ? "151 on" : "151 off");
        if (panelAnswer == kDialogOk) flag = panelFlag;
        return panelAnswer;
    }
    void RunningApps(const std::vector<std::string>& names) override {
        opened.push_back("148");
        running = names;
    }
    int CopyUserData(bool& overwriteExisting) override {
        opened.push_back("165");
        // Set whatever the answer is, so a test can see whether the caller ignores it after a
        // Cancel.
        overwriteExisting = overwrite;
        return copyAnswer;
    }
    int RemovingAddin(CPiloAddinSetupDoc& doc, int kind) override {
        opened.push_back("141 " + std::to_string(kind));
        // Does the removal itself, because the operation leaves it to the dialog. A kind that is
        // running is left in place, and the answer is still OK.
        if (!doc.IsKindRunning(kind)) doc.RemoveAddinOfKind(kind);
        return kDialogOk;
    }
    std::string BrowseFolder(const std::string& title, const std::string& initialFolder) override {
        opened.push_back("browse");
        browseTitle = title;
        initial = initialFolder;
        return chosen;
    }
    void SupportedApplications(const std::vector<SupportedApplication>& rows) override {
        opened.push_back("supported");
        supported = rows;
    }
    void BringToFront() override { ++broughtToFront; }

    std::vector<std::string> opened;
    // By default the menu and panel dialogs are cancelled while copying user data is accepted, so
    // a test sets only the answers that differ.
    int contextMenuAnswer = kDialogCancel;
    int panelAnswer = kDialogCancel;
    bool panelFlag = false;
    int copyAnswer = kDialogOk;
    bool overwrite = true;
    std::string chosen;
    std::string browseTitle;
    std::string initial;
    std::vector<std::string> running;
    std::vector<SupportedApplication> supported;
    int broughtToFront = 0;
};

}  // namespace mv::addinsetup::testing
