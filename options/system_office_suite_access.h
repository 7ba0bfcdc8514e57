#pragma once
// The word processor as this system has it: the office's writer classes that
// the add-in manager's host discovery registers, the X11 windows and /proc
// processes its running check reads, add-in files loaded for their
// self-registration, and the removal component reached through IDispatch.

#include "options/office_suite_access.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace mv::options {

class SystemOfficeSuiteAccess : public OfficeSuiteAccess {
public:
    ~SystemOfficeSuiteAccess() override;

    bool FindServerFile(const std::string& progID, std::string& path) override;
    // The HKLM key, else the installation folder recorded on the class.
    bool InstallKeyOpens(const std::string& installKey, const std::string& wordProgID) override;
    Windows WindowTitles(std::vector<std::string>& titles) override;
    bool ProcessImages(std::vector<std::string>& images) override;
    bool RegisterServer(const std::string& path) override;
    bool UnregisterServer(const std::string& path) override;
    bool CreateRemover(const std::string& progID) override;
    void CallRemover(long waitTime, const std::string& addinProgID) override;
    void ReleaseRemover() override;

private:
    ComPtr<IDispatch> remover_;
};

}  // namespace mv::options
