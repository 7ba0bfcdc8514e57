// The designers the package carries, each over the host slice of the office
// it is connected to.

#include <com/sun/star/frame/Desktop.hpp>

#include "officeaddins/calc/sheet_designer.h"
#include "officeaddins/impress/presentation_designer.h"
#include "officeaddins/package/designer_host.h"
#include "officeaddins/writer/word_designer.h"
#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/uno_application.h"
#include "platform/hosts/office/uno_presentation.h"
#include "platform/hosts/office/uno_spreadsheet.h"
#include "platform/hosts/office/uno_writer.h"
// After the office headers: its namespace mv::com would hide theirs.
#include "platform/com/remote/remote.h"

namespace mv::officeaddins {

namespace {

::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> ContextOf(office::Application& application) {
    auto context = office::ComponentContextOf(application);
    if (!context.is()) throw office::OfficeError(office::OfficeErrorKind::Disposed, "the office has no context");
    return context;
}

// The document of the active window, whose toolbar was clicked (empty for none).
::com::sun::star::uno::Reference<::com::sun::star::lang::XComponent> ActiveComponent(office::Application& application) {
    return ::com::sun::star::frame::Desktop::create(ContextOf(application))->getCurrentComponent();
}

std::unique_ptr<impress::PiloTXPPTDesigner> PresentationDesigner(AddinHost host) {
    return std::make_unique<impress::PiloTXPPTDesigner>(host, [](office::Application& application) {
        return office::MakeUnoPresentationApplication(ActiveComponent(application));
    });
}

}  // namespace

std::vector<PackageDesigner> PackageDesigners() {
    // The translation windows are programs of their own: never loaded into the office.
    com::SetLocalServersRunApart(true);
    return {
        {&IdentityOf(AddinHost::Word),
         [] {
             return std::make_unique<writer::PiloTXWordDesigner>(
                 [](office::Application& application) { return office::MakeUnoWriterApplication(ContextOf(application)); });
         }},
        {&IdentityOf(AddinHost::PowerPoint2000), [] { return PresentationDesigner(AddinHost::PowerPoint2000); }},
        {&IdentityOf(AddinHost::PowerPoint2002), [] { return PresentationDesigner(AddinHost::PowerPoint2002); }},
        {&IdentityOf(AddinHost::Excel),
         [] {
             return std::make_unique<calc::PiloTXExcelDesigner>([](office::Application& application) {
                 return office::MakeUnoSpreadsheetApplication(ActiveComponent(application));
             });
         }},
    };
}

}  // namespace mv::officeaddins
