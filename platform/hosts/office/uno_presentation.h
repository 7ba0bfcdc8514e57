#pragma once
// The presentation slice of the office model (presentation_model.h) over
// UNO, for one document: the presentation whose toolbar was clicked, or the
// one a test loaded.

#include <memory>

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/Reference.hxx>

#include "platform/hosts/office/presentation_model.h"

namespace mv::office {

// WindowsCount is 0 when `document` is empty or no presentation.
std::unique_ptr<PresentationApplication> MakeUnoPresentationApplication(
    const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& document);

}  // namespace mv::office
