#pragma once
// The spreadsheet slice of the office model (spreadsheet_model.h) over UNO,
// for one document: the spreadsheet whose toolbar was clicked, or the one a
// test loaded.

#include <memory>

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/Reference.hxx>

#include "platform/hosts/office/spreadsheet_model.h"

namespace mv::office {

// ActiveWorkbook gives nullptr when `document` is empty or no spreadsheet.
std::unique_ptr<SpreadsheetApplication> MakeUnoSpreadsheetApplication(
    const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& document);

}  // namespace mv::office
