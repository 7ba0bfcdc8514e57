#pragma once
// The word processor's slice of the object model (writer_model.h) over UNO,
// for code that holds a component context: our component inside the office,
// or a client connected over a socket.

#include <memory>

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "platform/hosts/office/writer_model.h"

namespace mv::office {

// Throws OfficeError when the context offers no desktop.
std::unique_ptr<WriterApplication> MakeUnoWriterApplication(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context);

}  // namespace mv::office
