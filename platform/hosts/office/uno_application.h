#pragma once
// The object model of office_model.h over UNO, for code that holds a
// component context: a client connected over a socket, or our component
// inside the office itself.

#include <memory>

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "platform/hosts/office/office_model.h"

namespace mv::office {

// Throws OfficeError when the context offers no desktop.
std::unique_ptr<Application> MakeUnoApplication(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context);

// The context behind an application made above (for the host slices of the
// same office); empty for any other application.
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> ComponentContextOf(Application& application);

}  // namespace mv::office
