// The designers the package carries, each over the host slice of the office
// it is connected to.

#include "officeaddins/package/designer_host.h"
#include "officeaddins/writer/word_designer.h"
#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/uno_application.h"
#include "platform/hosts/office/uno_writer.h"

namespace mv::officeaddins {

namespace {

com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> ContextOf(office::Application& application) {
    auto context = office::ComponentContextOf(application);
    if (!context.is()) throw office::OfficeError(office::OfficeErrorKind::Disposed, "the office has no context");
    return context;
}

}  // namespace

std::vector<PackageDesigner> PackageDesigners() {
    return {
        {&IdentityOf(AddinHost::Word),
         [] {
             return std::make_unique<writer::PiloTXWordDesigner>(
                 [](office::Application& application) { return office::MakeUnoWriterApplication(ContextOf(application)); });
         }},
    };
}

}  // namespace mv::officeaddins
