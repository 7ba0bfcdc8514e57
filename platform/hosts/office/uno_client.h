#pragma once
// A client's component context in an office that accepts UNO connections on
// a loopback socket, for code that needs more of the office than
// OfficeConnection offers (loading and storing files, the presentation and
// spreadsheet slices).

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <filesystem>
#include <string>

namespace mv::office {

// One attempt; throws OfficeError (NoConnect when nothing listens on the port).
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> ConnectUnoContext(int port);

// Loads a document file into a new window of the office; throws OfficeError.
// Documents are opened hidden: a headless office crashes in the idle
// handling of a shown spreadsheet window, and the add-ins need no display.
com::sun::star::uno::Reference<com::sun::star::lang::XComponent> LoadDocument(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context,
    const std::filesystem::path& file);

// Makes a new document from a factory URL ("private:factory/simpress",
// "private:factory/scalc"); throws OfficeError.
com::sun::star::uno::Reference<com::sun::star::lang::XComponent> NewDocument(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context,
    const std::string& factory);

// Stores a loaded document under `file` with the office's export filter
// `filter` ("Impress MS PowerPoint 2007 XML", "Calc MS Excel 2007 XML",
// "impress_png_Export", "calc_png_Export"); throws OfficeError.
void StoreDocument(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& document,
                   const std::filesystem::path& file, const std::string& filter);

}  // namespace mv::office
