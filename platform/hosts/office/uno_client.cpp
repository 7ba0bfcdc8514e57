/*
 * Connects this process to a running office and opens, creates and stores documents there.
 * ConnectUnoContext yields the remote component context, which LoadDocument and NewDocument need;
 * both go through Load, and the document they return is what StoreDocument takes. The UNO calls
 * run inside Guarded, so callers see OfficeError in place of a UNO exception.
 */
#include "platform/hosts/office/uno_client.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <rtl/ustring.hxx>

#include "platform/hosts/office/broken_pipes.h"
#include "platform/hosts/office/file_url.h"
#include "platform/hosts/office/uno_connection.h"
#include "platform/hosts/office/uno_errors.h"

namespace mv::office {

namespace {

namespace css = com::sun::star;
using css::uno::Reference;

// Decodes the bytes as UTF-8, so file names and messages beyond ASCII survive.
rtl::OUString Ascii(const std::string& text) {
    return rtl::OUString(text.c_str(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

css::beans::PropertyValue Property(const char* name, const css::uno::Any& value) {
    css::beans::PropertyValue property;
    property.Name = rtl::OUString::createFromAscii(name);
    property.Value = value;
    return property;
}


}  // namespace

Reference<css::uno::XComponentContext> ConnectUnoContext(int port) {
    IgnoreBrokenPipes();
    const std::string url =
        "uno:socket,host=127.0.0.1,port=" + std::to_string(port) + ";urp;StarOffice.ComponentContext";
    return Guarded([&] {
        // The resolver runs in this process's own runtime; what it resolves lives in the office.
        Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(LocalContext());
        return Reference<css::uno::XComponentContext>(resolver->resolve(Ascii(url)), css::uno::UNO_QUERY_THROW);
    });
}

static Reference<css::lang::XComponent> Load(const Reference<css::uno::XComponentContext>& context, const std::string& url) {
    return Guarded([&] {
        const css::beans::PropertyValue properties[] = {Property("Hidden", css::uno::Any(true))};
        const css::uno::Sequence<css::beans::PropertyValue> arguments(properties, 1);
        Reference<css::lang::XComponent> document = css::frame::Desktop::create(context)->loadComponentFromURL(
            Ascii(url), rtl::OUString::createFromAscii("_blank"), 0, arguments);
        // loadComponentFromURL can return an empty reference without raising anything, so that
        // case becomes an error here. Guarded lets an OfficeError through unchanged.
        if (!document.is()) throw OfficeError(OfficeErrorKind::IO, "the office could not open " + url);
        return document;
    });
}

Reference<css::lang::XComponent> LoadDocument(const Reference<css::uno::XComponentContext>& context,
                                              const std::filesystem::path& file) {
    // The office is another process with its own working directory, so a relative path has to be
    // made absolute here.
    return Load(context, FileUrl(std::filesystem::absolute(file)));
}

Reference<css::lang::XComponent> NewDocument(const Reference<css::uno::XComponentContext>& context,
                                             const std::string& factory) {
    return Load(context, factory);
}

void StoreDocument(const Reference<css::lang::XComponent>& document, const std::filesystem::path& file,
                   const std::string& filter) {
    Guarded([&] {
        Reference<css::frame::XStorable> storable(document, css::uno::UNO_QUERY_THROW);
        // The filter name decides the format written, not the file's extension.
        const css::beans::PropertyValue properties[] = {Property("FilterName", css::uno::Any(Ascii(filter))),
                                                        Property("Overwrite", css::uno::Any(true))};
        const css::uno::Sequence<css::beans::PropertyValue> arguments(properties, 2);
        // storeToURL writes a copy: the document keeps its own location and modified state.
        storable->storeToURL(Ascii(FileUrl(std::filesystem::absolute(file))), arguments);
    });
}

}  // namespace mv::office
