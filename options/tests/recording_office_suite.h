/*
 * Replaces the system behind the add-in page with plain fields. A test fills them before it lets
 * the page act, the page calls the overrides, and the test reads the order of events from calls.
 * Registering an add-in file feeds back into the answers: its ProgID gets a server and a key under
 * the current user, so the page's next look finds it. That key is real registry state and outlives
 * the object.
 */
#pragma once
// A made-up word processor for the add-in page: which classes have server
// files, which versions are installed, which windows and programs run, and a
// log of every registration and removal call. An add-in file registered
// here writes its key in the word processor's add-in list, as a real one does.

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>

#include "options/addin_dialogs.h"
#include "options/addin_options.h"
#include "options/office_suite_access.h"
#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/registry.h"

namespace mv::options::testing {

class RecordingOfficeSuite : public OfficeSuiteAccess {
public:
    bool FindServerFile(const std::string& progID, std::string& path) override {
        const auto found = servers.find(progID);
        // An empty ProgID is refused even if the map had such an entry, and path keeps its old
        // content whenever the answer is false.
        if (progID.empty() || found == servers.end()) return false;
        path = found->second;
        return true;
    }
    bool InstallKeyOpens(const std::string& installKey, const std::string&) override {
        // The key alone decides; the second argument, the ProgID, plays no part here.
        return installKeys.count(installKey) != 0;
    }
    Windows WindowTitles(std::vector<std::string>& titles) override {
        titles = windows;
        // The page can read a reason for the failure from the last error, as it would after a real
        // system call.
        if (windowsResult == Windows::kFailed) SetLastError(ERROR_ACCESS_DENIED);
        return windowsResult;
    }
    bool ProcessImages(std::vector<std::string>& images) override {
        images = processes;
        // The list is handed over even when the answer is false, so a test can check that the page
        // goes by the result.
        return processesListed;
    }
    bool RegisterServer(const std::string& path) override {
        calls.push_back("register " + path);
        // Tested after the call is logged, so failed attempts show in calls too, and before
        // addinFiles, so a file in both sets fails and changes nothing.
        if (failingFiles.count(path)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return false;
        }
        if (const auto addin = addinFiles.find(path); addin != addinFiles.end()) {
            servers[addin->second] = path;
            HKEY key = nullptr;
            const std::string name = std::string(kWordAddinsKey) + "\\" + addin->second;
            // Creating a key that exists just opens it, so registering the same file twice does no
            // harm.
            if (RegCreateKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr) == ERROR_SUCCESS) {
                RegCloseKey(key);
            }
        }
        return true;
    }
    bool UnregisterServer(const std::string& path) override {
        // The server entry and the add-in's key stay as they are; a test that needs them gone
        // changes them itself.
        calls.push_back("unregister " + path);
        return true;
    }
    bool CreateRemover(const std::string& progID) override {
        calls.push_back("create " + progID);
        return removerCreatable;
    }
    void CallRemover(long waitTime, const std::string& addinProgID) override {
        std::string call = "remove " + std::to_string(waitTime) + " " + addinProgID;
        // Without a modal window, or with one of another class, the cast gives null and the log
        // line ends after the ProgID. With one, it reads like "remove 5 Some.Addin in wait 2",
        // which proves the dialog was up during the call.
        if (auto* wait = qobject_cast<CWaitDialog*>(QApplication::activeModalWidget())) {
            call += " in wait " + std::to_string(wait->Code());
        }
        calls.push_back(call);
        // Runs inside the removal call, before a possible throw, so a test can act on the registry
        // or the open dialog as the component would.
        if (duringRemoval) duringRemoval();
        if (removerThrows) throw std::runtime_error("the component failed");
    }
    void ReleaseRemover() override { calls.push_back("release"); }

    std::map<std::string, std::string> servers;     // ProgID -> server file
    std::set<std::string> installKeys;              // install keys that open
    std::vector<std::string> windows;
    Windows windowsResult = Windows::kListed;
    std::vector<std::string> processes;
    bool processesListed = true;
    std::map<std::string, std::string> addinFiles;  // add-in file -> the ProgID it registers
    std::set<std::string> failingFiles;
    bool removerCreatable = true;
    bool removerThrows = false;
    // Optional: an empty function is skipped.
    std::function<void()> duringRemoval;
    std::vector<std::string> calls;
};

}  // namespace mv::options::testing
