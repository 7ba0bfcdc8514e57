// The office's side of a package of add-ins: the start job that connects the
// designers, the listener that disconnects them at the office's end, and one
// service per designer, named by its ProgID, that takes the dispatched
// "service:<ProgID>?<argument>". Built into each package library.

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XTerminateListener.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/task/XJobExecutor.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <uno/lbnames.h>

#include <unistd.h>

#include <mutex>

#include "officeaddins/package/designer_host.h"
#include "officeaddins/package/output_mode_controller.h"
#include "officeaddins/common/addin_messages.h"
#include "platform/hosts/office/uno_application.h"
#include "platform/hosts/office/uno_message_box.h"
#include "platform/hosts/office/uno_text.h"

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using mv::officeaddins::DesignerHost;

constexpr char kStartJobImplementation[] = "mv.officeaddins.comp.DesignerStartJob";
constexpr char kStartJobService[] = "mv.officeaddins.DesignerStartJob";
constexpr char kDesignerImplementationPrefix[] = "mv.officeaddins.designer.";

using mv::office::Ascii;

mv::office::MessageBoxKind BoxKind(mv::officeaddins::MessageIcon icon) {
    switch (icon) {
        case mv::officeaddins::MessageIcon::Information: return mv::office::MessageBoxKind::Information;
        case mv::officeaddins::MessageIcon::Warning: return mv::office::MessageBoxKind::Warning;
        case mv::officeaddins::MessageIcon::Error: return mv::office::MessageBoxKind::Error;
        case mv::officeaddins::MessageIcon::None: break;
    }
    return mv::office::MessageBoxKind::Message;
}

// The office runs its windows on the process's first thread.
bool OnOfficeMainThread() { return gettid() == getpid(); }

class EndListener : public cppu::WeakImplHelper1<css::frame::XTerminateListener> {
public:
    void SAL_CALL queryTermination(const css::lang::EventObject&) override {}
    void SAL_CALL notifyTermination(const css::lang::EventObject&) override { DesignerHost::Instance().DisconnectAll(); }
    void SAL_CALL disposing(const css::lang::EventObject&) override {}
};

// Connects the designers, once per office: at the office's start event, or
// sooner when a removal's disconnection reaches a designer before that event
// (a client may call in while the office still starts).
void StartDesigners(const Reference<css::uno::XComponentContext>& context) {
    static std::once_flag once;
    std::call_once(once, [&] {
        try {
            css::frame::Desktop::create(context)->addTerminateListener(new EndListener());
            // The add-ins' boxes show in the office, over its current window.
            mv::officeaddins::SetAddinMessagePresenter(
                [context](std::u16string_view title, std::u16string_view text, mv::officeaddins::MessageIcon icon) {
                    try {
                        mv::office::ShowMessageBox(context, title, text, BoxKind(icon));
                    } catch (const std::exception&) {
                        // The log holds what the box would have said.
                    }
                });
            DesignerHost::Instance().ConnectAll(mv::office::MakeUnoApplication(context));
        } catch (const std::exception&) {
            // The designers report their own failures; the office starts regardless.
        } catch (const css::uno::Exception&) {
        }
    });
}

class StartJob : public cppu::WeakImplHelper2<css::task::XJob, css::lang::XServiceInfo> {
public:
    explicit StartJob(Reference<css::uno::XComponentContext> context) : context_(std::move(context)) {}

    css::uno::Any SAL_CALL execute(const css::uno::Sequence<css::beans::NamedValue>&) override {
        StartDesigners(context_);
        return {};
    }

    rtl::OUString SAL_CALL getImplementationName() override { return Ascii(kStartJobImplementation); }
    sal_Bool SAL_CALL supportsService(const rtl::OUString& name) override { return cppu::supportsService(this, name); }
    css::uno::Sequence<rtl::OUString> SAL_CALL getSupportedServiceNames() override {
        const rtl::OUString name = Ascii(kStartJobService);
        return css::uno::Sequence<rtl::OUString>(&name, 1);
    }

private:
    Reference<css::uno::XComponentContext> context_;
};

class DesignerService : public cppu::WeakImplHelper2<css::task::XJobExecutor, css::lang::XServiceInfo> {
public:
    DesignerService(std::u16string progId, Reference<css::uno::XComponentContext> context)
        : progId_(std::move(progId)), context_(std::move(context)) {}

    void SAL_CALL trigger(const rtl::OUString& argument) override {
        const std::u16string command = mv::office::ToU16(argument);
        if (command.starts_with(mv::officeaddins::kDisconnectCommand)) StartDesigners(context_);
        // A click from the office's own windows comes on its main thread,
        // which holds the office's lock; a click dispatched over the socket
        // may hold the designers while it waits for that lock. This one never
        // waits for them: it runs at once, or right after that click.
        if (OnOfficeMainThread())
            DesignerHost::Instance().Post(progId_, command);
        else
            DesignerHost::Instance().Dispatch(progId_, command);
    }

    rtl::OUString SAL_CALL getImplementationName() override {
        return Ascii(kDesignerImplementationPrefix) + mv::office::ToOUString(progId_);
    }
    sal_Bool SAL_CALL supportsService(const rtl::OUString& name) override { return cppu::supportsService(this, name); }
    css::uno::Sequence<rtl::OUString> SAL_CALL getSupportedServiceNames() override {
        const rtl::OUString name = mv::office::ToOUString(progId_);
        return css::uno::Sequence<rtl::OUString>(&name, 1);
    }

private:
    std::u16string progId_;
    Reference<css::uno::XComponentContext> context_;
};

Reference<css::uno::XInterface> SAL_CALL CreateStartJob(const Reference<css::uno::XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new StartJob(context));
}

// The factory's creation function takes no closure: one per designer slot.
template <std::size_t Slot>
Reference<css::uno::XInterface> SAL_CALL CreateDesigner(const Reference<css::uno::XComponentContext>& context) {
    const auto designers = mv::officeaddins::PackageDesigners();
    return static_cast<cppu::OWeakObject*>(
        new DesignerService(std::u16string(designers.at(Slot).identity->progId), context));
}

constexpr cppu::ComponentFactoryFunc kDesignerFactories[] = {CreateDesigner<0>, CreateDesigner<1>, CreateDesigner<2>,
                                                             CreateDesigner<3>};

}  // namespace

extern "C" SAL_DLLPUBLIC_EXPORT void* component_getFactory(const char* name, void*, void*) {
    Reference<css::lang::XSingleComponentFactory> factory;
    const rtl::OUString implementation = rtl::OUString::createFromAscii(name);
    if (implementation.equalsAscii(kStartJobImplementation)) {
        const rtl::OUString service = Ascii(kStartJobService);
        factory = cppu::createSingleComponentFactory(CreateStartJob, implementation,
                                                     css::uno::Sequence<rtl::OUString>(&service, 1));
    } else if (implementation.equalsAscii(mv::officeaddins::kOutputModeControllerImplementation)) {
        const rtl::OUString service = Ascii(mv::officeaddins::kOutputModeControllerService);
        factory = cppu::createSingleComponentFactory(mv::officeaddins::CreateOutputModeController, implementation,
                                                     css::uno::Sequence<rtl::OUString>(&service, 1));
    } else {
        const auto designers = mv::officeaddins::PackageDesigners();
        for (std::size_t slot = 0; slot < designers.size() && slot < std::size(kDesignerFactories); ++slot) {
            const rtl::OUString progId = mv::office::ToOUString(std::u16string(designers[slot].identity->progId));
            if (implementation != Ascii(kDesignerImplementationPrefix) + progId) continue;
            factory = cppu::createSingleComponentFactory(kDesignerFactories[slot], implementation,
                                                         css::uno::Sequence<rtl::OUString>(&progId, 1));
            break;
        }
    }
    if (!factory.is()) return nullptr;
    factory->acquire();
    return factory.get();
}

extern "C" SAL_DLLPUBLIC_EXPORT void component_getImplementationEnvironment(const char** environment,
                                                                           uno_Environment**) {
    *environment = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}
