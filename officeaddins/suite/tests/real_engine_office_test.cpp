// The real road: the package's designers inside a real headless office call
// the stand-in translation window program, which translates through the
// helper with the real engines; Japanese lands in the document and stays
// there after the file is saved and opened again.

#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include "officeaddins/suite/tests/designer_in_office.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_text.h"
#include "testsupport/built_programs.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using office::ToU16;
using testing::Checked;

using office::Ascii;

bool HasJapanese(const std::u16string& text) {
    for (char16_t c : text)
        if ((c >= 0x3040 && c <= 0x30ff) || (c >= 0x4e00 && c <= 0x9fff)) return true;
    return false;
}

class RealEngineInOffice : public testing::DesignerInOffice {
protected:
    RealEngineInOffice() : DesignerInOffice({AddinHost::Word, AddinHost::PowerPoint2002, AddinHost::Excel}) {
        echoWindows_ = false;
    }

    void SetUp() override {
        // The windows' program draws without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        for (const char* program : {"PiloTransWindow", "PiloEngine", "PiloEJTransPref", "PiloJETransEngine"})
            ASSERT_EQ(0, mv::testing::RunBuiltProgram(program, {"/RegServer"})) << program;
        for (const char* library : {"libTenzoEngineLocator.so", "libTenzoHelper.so", "libPiloJETransPref.so"})
            ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile(library)})) << library;
        DesignerInOffice::SetUp();
    }
    // Saves the document in `filter`'s format and opens the file again (hidden).
    void Reopen(const char* name, const char* filter) {
        const std::filesystem::path file = temp_ / name;
        office::StoreDocument(component_, file, filter);
        CloseDocument();
        component_ = office::LoadDocument(context_, file);
    }
    Reference<css::lang::XComponent> Shown(const char* factory) {
        CloseDocument();
        component_ = css::frame::Desktop::create(context_)->loadComponentFromURL(Ascii(factory), Ascii("_blank"), 0, {});
        return component_;
    }
};

TEST_F(RealEngineInOffice, WriterImpressAndCalcGetJapaneseThatStaysAfterReopening) {
    Checked([&] {
        {
            SCOPED_TRACE("Writer");
            Reference<css::text::XTextDocument> document(Shown("private:factory/swriter"), UNO_QUERY_THROW);
            document->getText()->setString(Ascii("This is a pen."));
            auto all = document->getText()->createTextCursor();
            all->gotoEnd(true);
            Select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
            EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_EJTrans"), "");
            Reopen("writer.docx", "MS Word 2007 XML");
            const std::u16string text = ToU16(Reference<css::text::XTextDocument>(component_, UNO_QUERY_THROW)->getText()->getString());
            EXPECT_TRUE(HasJapanese(text)) << ToNarrow(text, CP_UTF8);
            EXPECT_EQ(text.find(u"pen"), std::u16string::npos);
        }
        {
            SCOPED_TRACE("Impress");
            auto document = Shown("private:factory/simpress");
            Reference<css::drawing::XShapes> page(
                Reference<css::drawing::XDrawPagesSupplier>(document, UNO_QUERY_THROW)->getDrawPages()->getByIndex(0),
                UNO_QUERY_THROW);
            Reference<css::drawing::XShape> box(Reference<css::lang::XMultiServiceFactory>(document, UNO_QUERY_THROW)
                                                    ->createInstance(Ascii("com.sun.star.drawing.TextShape")),
                                                UNO_QUERY_THROW);
            box->setSize(css::awt::Size(10000, 3000));
            page->add(box);
            Reference<css::text::XText>(box, UNO_QUERY_THROW)->setString(Ascii("I have a book."));
            Select(Any(box));
            EXPECT_EQ(Click(u"PiloPowerPoint2002.PiloTXPPTDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloPowerPoint2002.PiloTXPPTDesigner", u"V4_EJTrans"), "");
            Reopen("impress.pptx", "Impress MS PowerPoint 2007 XML");
            Reference<css::drawing::XShapes> reopened(
                Reference<css::drawing::XDrawPagesSupplier>(component_, UNO_QUERY_THROW)->getDrawPages()->getByIndex(0),
                UNO_QUERY_THROW);
            std::u16string text;  // every shape's, the empty placeholders of the layout too
            for (sal_Int32 i = 0; i < reopened->getCount(); ++i)
                text += ToU16(Reference<css::text::XText>(reopened->getByIndex(i), UNO_QUERY_THROW)->getString());
            EXPECT_TRUE(HasJapanese(text)) << ToNarrow(text, CP_UTF8);
            EXPECT_EQ(text.find(u"book"), std::u16string::npos);
        }
        {
            SCOPED_TRACE("Calc");
            CloseDocument();
            component_ = office::NewDocument(context_, "private:factory/scalc");
            Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController()->getFrame()->activate();
            Reference<css::sheet::XSpreadsheet> sheet(
                Reference<css::sheet::XSpreadsheetDocument>(component_, UNO_QUERY_THROW)->getSheets()->getByName(Ascii("Sheet1")),
                UNO_QUERY_THROW);
            Reference<css::text::XText>(sheet->getCellByPosition(0, 0), UNO_QUERY_THROW)->setString(Ascii("The dog runs."));
            Select(Any(sheet->getCellRangeByName(Ascii("A1"))));
            EXPECT_EQ(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_EJTrans"), "");
            Reopen("calc.xlsx", "Calc MS Excel 2007 XML");
            Reference<css::sheet::XSpreadsheet> reopened(
                Reference<css::sheet::XSpreadsheetDocument>(component_, UNO_QUERY_THROW)->getSheets()->getByName(Ascii("Sheet1")),
                UNO_QUERY_THROW);
            const std::u16string text =
                ToU16(Reference<css::text::XText>(reopened->getCellByPosition(0, 0), UNO_QUERY_THROW)->getString());
            EXPECT_TRUE(HasJapanese(text)) << ToNarrow(text, CP_UTF8);
        }
    });
}

}  // namespace
}  // namespace mv::officeaddins
