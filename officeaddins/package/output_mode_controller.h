#pragma once
// The toolbar controller of the add-ins' output-mode drop-down (see the
// source), created by the package library's factory.

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/uno/XInterface.hpp>

namespace mv::officeaddins {

inline constexpr char kOutputModeControllerImplementation[] = "mv.officeaddins.comp.OutputModeController";
inline constexpr char kOutputModeControllerService[] = "mv.officeaddins.OutputModeController";

com::sun::star::uno::Reference<com::sun::star::uno::XInterface> SAL_CALL CreateOutputModeController(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context);

}  // namespace mv::officeaddins
