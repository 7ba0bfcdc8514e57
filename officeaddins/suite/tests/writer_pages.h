#pragma once
// A shown word-processor document of A4 pages of 3,000 characters, each
// starting on a page of its own with a page-number field, selected whole:
// the long selection of the Writer tests and benchmarks.

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <string>

#include "platform/hosts/office/uno_text.h"

namespace mv::officeaddins::testing {

inline constexpr int kParagraphsAPage = 10;
inline constexpr int kParagraphLength = 300;

// Ten paragraphs of 300 characters a page, "Page <field>" before the first.
inline com::sun::star::uno::Reference<com::sun::star::text::XTextDocument> MakeWriterPages(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context, int pages) {
    namespace css = com::sun::star;
    using css::uno::Reference;
    using css::uno::UNO_QUERY_THROW;
    using office::Ascii;
    Reference<css::text::XTextDocument> document(
        css::frame::Desktop::create(context)->loadComponentFromURL(Ascii("private:factory/swriter"), Ascii("_blank"), 0, {}), UNO_QUERY_THROW);
    Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
    Reference<css::text::XText> text = document->getText();
    Reference<css::text::XTextCursor> cursor = text->createTextCursor();
    Reference<css::text::XTextRange> at(cursor, UNO_QUERY_THROW);
    std::u16string sentence;
    while (sentence.size() < kParagraphLength) sentence += u"The quick brown fox jumps over the lazy dog. ";
    sentence.resize(kParagraphLength);
    // A page's paragraphs go in as one string: the office splits it at CR.
    std::u16string rest = sentence;
    for (int paragraph = 1; paragraph < kParagraphsAPage; ++paragraph) rest += u'\r' + sentence;
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            text->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            Reference<css::beans::XPropertySet>(at, UNO_QUERY_THROW)
                ->setPropertyValue(Ascii("BreakType"), css::uno::Any(css::style::BreakType_PAGE_BEFORE));
        }
        text->insertString(at, Ascii("Page "), false);
        Reference<css::text::XTextContent> field(
            factory->createInstance(Ascii("com.sun.star.text.TextField.PageNumber")), UNO_QUERY_THROW);
        text->insertTextContent(at, field, false);
        text->insertString(at, office::ToOUString(rest), false);
    }
    Reference<css::text::XTextCursor> all = text->createTextCursor();
    all->gotoStart(false);
    all->gotoEnd(true);
    Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
    Reference<css::view::XSelectionSupplier>(model->getCurrentController(), UNO_QUERY_THROW)
        ->select(css::uno::Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
    return document;
}

}  // namespace mv::officeaddins::testing
