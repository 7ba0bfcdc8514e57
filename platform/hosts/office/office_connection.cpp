/*
 * Connects this process to a running office over a loopback socket and holds the result for the
 * life of the connection. Connect builds a URL from the port, resolves it through the process-wide
 * local context, and makes the application object from the remote context that comes back. Both
 * live in Impl, which keeps UNO types out of the header; RemoteContext gives the remote context to
 * callers that need it directly.
 */
#include "platform/hosts/office/office_connection.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <mutex>
#include <string>

#include "platform/hosts/office/broken_pipes.h"
#include "platform/hosts/office/uno_application.h"
#include "platform/hosts/office/uno_connection.h"
#include "platform/hosts/office/uno_errors.h"

namespace mv::office {

namespace {

namespace css = com::sun::star;
using css::uno::Reference;

}  // namespace

Reference<css::uno::XComponentContext> LocalContext() {
    static std::once_flag once;
    static Reference<css::uno::XComponentContext> context;
    static std::string failure;
    // Runs once per process. A UNO exception is caught inside, so the attempt still counts as
    // done: later calls do not retry but throw again with the saved message.
    std::call_once(once, [] {
        try {
            // The office's unorc beside the runtime libraries takes the rest
            // (types, services) from the office's fundamentalrc.
            rtl::Bootstrap::set(rtl::OUString::createFromAscii("URE_BOOTSTRAP"),
                                rtl::OUString::createFromAscii("vnd.sun.star.pathname:" MV_OFFICE_PROGRAM_DIR
                                                               "/fundamentalrc"));
            context = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const css::uno::Exception& e) {
            failure = rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr();
        }
    });
    if (!context.is()) {
        throw OfficeError(OfficeErrorKind::Unsupported, "the UNO runtime could not start: " + failure);
    }
    return context;
}

struct OfficeConnection::Impl {
    Reference<css::uno::XComponentContext> remote;
    // Declared after remote, so it is destroyed first, while the context it was made from is still
    // held.
    std::unique_ptr<Application> application;
};

std::unique_ptr<OfficeConnection> OfficeConnection::Connect(int port) {
    auto impl = std::make_unique<Impl>();
    IgnoreBrokenPipes();
    const std::string url =
        "uno:socket,host=127.0.0.1,port=" + std::to_string(port) + ";urp;StarOffice.ComponentContext";
    Guarded([&] {
        Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(LocalContext());
        // UNO_QUERY_THROW turns a null or unsuitable object into an exception, so remote is set
        // once this line has passed.
        impl->remote.set(resolver->resolve(rtl::OUString::createFromAscii(url.c_str())), css::uno::UNO_QUERY_THROW);
    });
    impl->application = MakeUnoApplication(impl->remote);
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<OfficeConnection>(new OfficeConnection(std::move(impl)));
}

OfficeConnection::OfficeConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OfficeConnection::~OfficeConnection() {
    // Releasing proxies of a dead office must not throw out of a destructor.
    try {
        impl_.reset();
    } catch (...) {
    }
}

Application& OfficeConnection::application() { return *impl_->application; }

struct OfficeConnectionAccess {
    static Reference<css::uno::XComponentContext> Context(OfficeConnection& connection) {
        return connection.impl_->remote;
    }
};

Reference<css::uno::XComponentContext> RemoteContext(OfficeConnection& connection) {
    return OfficeConnectionAccess::Context(connection);
}

}  // namespace mv::office
