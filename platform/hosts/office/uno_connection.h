#pragma once
// The office's component context behind a client connection, for code that
// speaks UNO itself (the word processor's slice, tests that build documents).

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "platform/hosts/office/office_connection.h"

namespace mv::office {

com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> RemoteContext(OfficeConnection& connection);

// This process's own UNO runtime, bootstrapped once from the installed office's
// settings; every client in the process shares it (a second bootstrap would start
// a second runtime).
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> LocalContext();

}  // namespace mv::office
