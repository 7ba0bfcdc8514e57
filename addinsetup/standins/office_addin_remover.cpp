/*
 * Starts an office process, asks an add-in's designer inside it to disconnect, then quits and
 * stops the office. CleanOffice is the COM-facing side: it checks and converts the arguments and
 * turns exceptions into an HRESULT with error information. CleanAddinOutOfOffice does the work
 * over a UNO connection, and the caller's wait time applies only to stopping the office, not to
 * connecting.
 */
#include "addinsetup/standins/office_addin_remover.h"

#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/task/XJobExecutor.hpp>

#include "officeaddins/package/designer_host.h"
#include "platform/com/bstr.h"
#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_profile.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/uno_connection.h"
#include "platform/hosts/office/uno_errors.h"
#include "platform/hosts/office/uno_text.h"
#include "platform/win32/codepage.h"

namespace mv::addinsetup {

namespace css = com::sun::star;

namespace {

// The office's start is not part of the wait time: on a busy machine a start
// takes many times what the user's setting allows for the office's end.
constexpr std::chrono::seconds kStartLimit{180};

}  // namespace

void CleanAddinOutOfOffice(const std::string& progID, std::chrono::seconds wait) {
    office::OfficeSupervisor office(office::DefaultOfficeProfile());
    office.Start();
    try {
        auto link = office.Connect(kStartLimit);
        office::Guarded([&] {
            const auto context = office::RemoteContext(*link);
            // The designer's service, as a dispatched "service:<ProgID>?…" reaches it.
            css::uno::Reference<css::task::XJobExecutor> designer(
                context->getServiceManager()->createInstanceWithContext(
                    office::ToOUString(ToWide(progID, CP_UTF8)), context),
                css::uno::UNO_QUERY);
            // UNO_QUERY gives an empty reference when the service is missing or lacks
            // XJobExecutor, so an absent designer is skipped and the office still quits normally.
            if (designer.is()) {
                designer->trigger(office::ToOUString(std::u16string(officeaddins::kDisconnectCommand) + u"1"));
            }
        });
        link->application().Quit();
    } catch (const office::OfficeError&) {
        // Quit may not have been reached on this path, so the office is stopped here before the
        // error goes on to the caller.
        office.Stop(wait);
        throw;
    }
    office.Stop(wait);
}

// An empty ProgID succeeds without starting an office.
HRESULT DelOfficeAddinClass::CleanOffice(const LONG* waitTime, const BSTR* addinProgID) {
    if (!waitTime || !addinProgID) return E_POINTER;
    const std::string progID = ToNarrow(std::u16string(BstrView(*addinProgID)), CP_UTF8);
    if (progID.empty()) return S_OK;
    try {
        // A negative wait counts as zero: -5 becomes 0 seconds.
        CleanAddinOutOfOffice(progID, std::chrono::seconds(*waitTime > 0 ? *waitTime : 0));
        return S_OK;
    } catch (const std::exception& error) {
        // C++ exceptions must not cross the COM boundary, so the text travels as error information
        // instead.
        return ReportError(E_FAIL, IID_IDelOfficeAddinClass, u"OfficeAddinRemover.DelOfficeAddinClass",
                           ToWide(error.what(), CP_UTF8));
    }
}

}  // namespace mv::addinsetup
