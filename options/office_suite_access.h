#pragma once
// Everything the add-in page asks of the word processor and the files around
// it: where a class's server file is, whether a version is installed, which
// windows and programs run, the add-in files' self-registration and the
// outside removal component. The page holds one; tests give it a recorder.

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace mv::options {

class OfficeSuiteAccess {
public:
    // kNoDisplay: no display to ask; a headless word processor has no
    // windows, so its process alone decides.
    enum class Windows { kListed, kNoDisplay, kFailed };

    virtual ~OfficeSuiteAccess() = default;

    // The existing server file of a class by its ProgID (LocalServer32, else
    // InprocServer32, a switch after a blank cut off); false when there is none.
    virtual bool FindServerFile(const std::string& progID, std::string& path) = 0;
    // Whether the version's installation key opens (the word processor class
    // named by `wordProgID` is installed).
    virtual bool InstallKeyOpens(const std::string& installKey, const std::string& wordProgID) = 0;

    // The titles of the top-level windows; kFailed with the last error set
    // when they cannot be listed.
    virtual Windows WindowTitles(std::vector<std::string>& titles) = 0;
    // The executable paths of the running processes; false when the list
    // cannot be read.
    virtual bool ProcessImages(std::vector<std::string>& images) = 0;

    // Loads a server file and calls its DllRegisterServer (DllUnregisterServer);
    // false with the last error set when it does not load, lacks the entry or
    // the entry fails.
    virtual bool RegisterServer(const std::string& path) = 0;
    virtual bool UnregisterServer(const std::string& path) = 0;

    // The removal component: created by its ProgID (false when it cannot be),
    // asked to take an add-in out of the word processor (throws when the call
    // fails) and released.
    virtual bool CreateRemover(const std::string& progID) = 0;
    virtual void CallRemover(long waitTime, const std::string& addinProgID) = 0;
    virtual void ReleaseRemover() = 0;
};

// This system's word processor (the office's writer classes as the add-in
// manager's host discovery registers them), X11 windows, /proc, and COM.
std::unique_ptr<OfficeSuiteAccess> MakeSystemOfficeSuiteAccess();

}  // namespace mv::options
