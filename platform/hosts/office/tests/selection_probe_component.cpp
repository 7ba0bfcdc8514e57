// A component of the test extension: dispatched as
// "service:mv.test.SelectionProbe?<key>", it wraps the active document's
// selection in "[<key>:…]" through the object model inside the office.
// The key "Hang" keeps the office busy instead, for tests that kill it
// in the middle of a command.
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XJobExecutor.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <uno/environment.h>
#include <uno/lbnames.h>

#include <chrono>
#include <thread>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/uno_application.h"
#include "platform/hosts/office/uno_text.h"

namespace {

namespace css = com::sun::star;
using css::uno::Reference;

// Serves both the factory table and the object's own service info, so the two cannot disagree.
rtl::OUString ImplementationName() { return rtl::OUString::createFromAscii("mv.test.comp.SelectionProbe"); }

// The sequence copies its one element from the pointer, so the local name may go out of scope.
css::uno::Sequence<rtl::OUString> ServiceNames() {
    const rtl::OUString name = rtl::OUString::createFromAscii("mv.test.SelectionProbe");
    return css::uno::Sequence<rtl::OUString>(&name, 1);
}

// The helper base supplies reference counting and interface queries for both interfaces; the
// object deletes itself when the last reference goes. It keeps only the context and builds the
// object model anew for each trigger.
class SelectionProbe : public cppu::WeakImplHelper2<css::task::XJobExecutor, css::lang::XServiceInfo> {
public:
    explicit SelectionProbe(Reference<css::uno::XComponentContext> context) : context_(std::move(context)) {}

    void SAL_CALL trigger(const rtl::OUString& key) override {
        if (key.equalsAscii("Hang")) {
            // Blocks well past the 30 s that the kill test allows, so a dispatch that fails within
            // that time was ended by the kill and not by this sleep.
            std::this_thread::sleep_for(std::chrono::seconds(60));
            return;
        }
        try {
            auto application = mv::office::MakeUnoApplication(context_);
            auto document = application->ActiveDocument();
            // Null also stands for an active component that is no text document, presentation or
            // spreadsheet.
            if (!document) return;
            auto selection = document->CurrentSelection();
            // The old text is read before SetText replaces it: key "TQTrans" on "apple" writes
            // "[TQTrans:apple]", and a bare cursor gets "[TQTrans:]". A selection without a text
            // range makes SetText throw, which ends in the handler below.
            selection->SetText(u"[" + mv::office::ToU16(key) + u":" + selection->Text() + u"]");
        } catch (const mv::office::OfficeError&) {
            // An add-in operation never lets an office failure out.
        }
    }

    rtl::OUString SAL_CALL getImplementationName() override { return ImplementationName(); }
    sal_Bool SAL_CALL supportsService(const rtl::OUString& name) override {
        return cppu::supportsService(this, name);
    }
    css::uno::Sequence<rtl::OUString> SAL_CALL getSupportedServiceNames() override { return ServiceNames(); }

private:
    Reference<css::uno::XComponentContext> context_;
};

// The new object starts with no references; the returned Reference takes the first and so owns it.
// The cast picks one XInterface base, since the class inherits several.
Reference<css::uno::XInterface> SAL_CALL Create(const Reference<css::uno::XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new SelectionProbe(context));
}

// The all-null entry ends the table; the helper walks the entries until it meets one without a
// create function.
const cppu::ImplementationEntry kEntries[] = {
    {Create, ImplementationName, ServiceNames, cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

// The office looks this function up by its exported C name. The helper compares the name with the
// table's implementation names and gives null when none matches.
extern "C" SAL_DLLPUBLIC_EXPORT void* component_getFactory(const char* name, void* service_manager,
                                                          void* registry_key) {
    return cppu::component_getFactoryHelper(name, service_manager, registry_key, kEntries);
}

// Names the C++ binding this library was built with, from which UNO tells whether calls need a
// bridge.
extern "C" SAL_DLLPUBLIC_EXPORT void component_getImplementationEnvironment(const char** environment,
                                                                           uno_Environment**) {
    *environment = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}
