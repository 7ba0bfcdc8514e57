#pragma once
// The office add-in removal object "OfficeAddinRemover.DelOfficeAddinClass"
// as this system has it. Before the add-in manager takes an office add-in
// out, it asks this object to clean the add-in out of the office's own
// configuration: the office is started headless on the user's own profile,
// the add-in's designer disconnects there as a removed add-in does (its
// controls and its emptied toolbar go), and the office ends within the wait
// time. The mail program keeps nothing to clean; the other applications
// have no host here.

#include <chrono>
#include <string>

#include "interfaces/officeremover.h"
#include "interfaces/officeremover_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace mv::addinsetup {

// Runs the clean-up of the designer `progID` in an office on the user's
// profile; throws office::OfficeError when the office cannot be had.
void CleanAddinOutOfOffice(const std::string& progID, std::chrono::seconds wait);

class DelOfficeAddinClass final
    : public atl::DispatchObject<atl::DispatchImpl<IDelOfficeAddinClass>, ISupportErrorInfo> {
public:
    HRESULT DelWordAddin(LONG* waitTime, BSTR* addinProgID) override { return CleanOffice(waitTime, addinProgID); }
    HRESULT DelExcelAddin(LONG* waitTime, BSTR* addinProgID) override { return CleanOffice(waitTime, addinProgID); }
    HRESULT DelOutlookAddin(LONG*, BSTR*) override { return S_OK; }
    HRESULT DelAccessAddin(LONG*, BSTR*) override { return S_OK; }
    HRESULT DelFrontPageAddin(LONG*, BSTR*) override { return S_OK; }
    HRESULT DelPowerPointAddin(LONG* waitTime, BSTR* addinProgID) override {
        return CleanOffice(waitTime, addinProgID);
    }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == IID_IDelOfficeAddinClass ? S_OK : S_FALSE;
    }

private:
    HRESULT CleanOffice(const LONG* waitTime, const BSTR* addinProgID);
};

}  // namespace mv::addinsetup
