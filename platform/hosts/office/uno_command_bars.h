#pragma once
// CommandBars over a program's UI configuration manager.

#include <memory>

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "platform/hosts/office/office_model.h"

namespace mv::office {

std::unique_ptr<CommandBars> MakeUnoCommandBars(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context, DocumentKind kind);

}  // namespace mv::office
