/*
 * Translates the UNO exception being handled into an OfficeError, so callers can tell failures
 * apart by kind without knowing UNO types. RethrowAsOfficeError throws the current exception again
 * and lets the handlers sort it; the kind and the UTF-8 message go into the new error.
 */
#include "platform/hosts/office/uno_errors.h"

#include <com/sun/star/connection/ConnectionSetupException.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <rtl/ustring.hxx>

namespace mv::office {

namespace {

namespace css = com::sun::star;

std::string Utf8(const rtl::OUString& text) {
    return rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr();
}

OfficeError Convert(OfficeErrorKind kind, const css::uno::Exception& e) {
    return OfficeError(kind, Utf8(e.Message));
}

// The kinds without a number of their own say which exception it was: the
// office often gives no message but where it was thrown.
OfficeError ConvertNamed(const css::uno::Exception& e) {
    // Asks the runtime for the exception in flight, so this works only inside a handler; it yields
    // the thrown type's name, even though e is caught as the base.
    const std::string type = Utf8(cppu::getCaughtException().getValueTypeName());
    return OfficeError(OfficeErrorKind::Exception, e.Message.isEmpty() ? type : type + ": " + Utf8(e.Message));
}

}  // namespace

// Call only from within a catch block: with no current exception, the bare throw ends the process.
// Exceptions from outside UNO match no handler and pass through unchanged.
void RethrowAsOfficeError() {
    // Most derived kinds first.
    try {
        throw;
    } catch (const css::lang::DisposedException& e) {
        throw Convert(OfficeErrorKind::Disposed, e);
    } catch (const css::lang::IllegalArgumentException& e) {
        // DisposedException had to come before RuntimeException, its base, or it would be reported
        // as Runtime; likewise both connection exceptions precede IOException.
        throw Convert(OfficeErrorKind::IllegalArgument, e);
    } catch (const css::uno::RuntimeException& e) {
        throw Convert(OfficeErrorKind::Runtime, e);
    } catch (const css::lang::IndexOutOfBoundsException& e) {
        throw Convert(OfficeErrorKind::IndexOutOfBounds, e);
    } catch (const css::connection::NoConnectException& e) {
        throw Convert(OfficeErrorKind::NoConnect, e);
    } catch (const css::connection::ConnectionSetupException& e) {
        throw Convert(OfficeErrorKind::ConnectionSetup, e);
    } catch (const css::io::IOException& e) {
        throw Convert(OfficeErrorKind::IO, e);
    } catch (const css::uno::Exception& e) {
        throw ConvertNamed(e);
    }
}

}  // namespace mv::office
