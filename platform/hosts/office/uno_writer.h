#pragma once
// The word processor's slice of the object model (writer_model.h) over UNO,
// for code that holds a component context: our component inside the office,
// or a client connected over a socket.

#include <memory>

#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "platform/hosts/office/writer_model.h"

namespace mv::office {

// Throws OfficeError when the context offers no desktop.
std::unique_ptr<WriterApplication> MakeUnoWriterApplication(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context);

// A range of a document's text, also of a document opened without a view
// (which has nothing to select in); throws OfficeError.
std::unique_ptr<WriterRange> MakeUnoWriterRange(const com::sun::star::uno::Reference<com::sun::star::frame::XModel>& model,
                                                const com::sun::star::uno::Reference<com::sun::star::text::XTextRange>& range);

}  // namespace mv::office
