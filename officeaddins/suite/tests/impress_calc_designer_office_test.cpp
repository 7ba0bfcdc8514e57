// The presentation and spreadsheet designers from the package, inside a real
// headless office: the toolbar's commands dispatched in the active window
// translate the selected text box or cells through an echo window.

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XText.hpp>

#include "officeaddins/suite/tests/designer_in_office.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_text.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using office::ToOUString;
using office::ToU16;
using testing::Checked;

using office::Ascii;

constexpr char16_t kPresentation[] = u"PiloPowerPoint2002.PiloTXPPTDesigner";
constexpr char16_t kSheet[] = u"PiloExcel.PiloTXExcelDesigner";

class PresentationDesignerInOffice : public testing::DesignerInOffice {
protected:
    PresentationDesignerInOffice() : DesignerInOffice({AddinHost::PowerPoint2002}) {}

    // A new presentation with one text box of this text, the box selected.
    Reference<css::text::XText> NewTextBox(const std::u16string& text) {
        CloseDocument();
        component_ = css::frame::Desktop::create(context_)->loadComponentFromURL(Ascii("private:factory/simpress"),
                                                                               Ascii("_blank"), 0, {});
        Reference<css::drawing::XDrawPagesSupplier> pages(component_, UNO_QUERY_THROW);
        Reference<css::drawing::XShapes> page(pages->getDrawPages()->getByIndex(0), UNO_QUERY_THROW);
        Reference<css::drawing::XShape> box(Reference<css::lang::XMultiServiceFactory>(component_, UNO_QUERY_THROW)
                                                ->createInstance(Ascii("com.sun.star.drawing.TextShape")),
                                            UNO_QUERY_THROW);
        box->setPosition(css::awt::Point(1000, 1000));
        box->setSize(css::awt::Size(8000, 3000));
        page->add(box);
        Reference<css::text::XText> boxText(box, UNO_QUERY_THROW);
        boxText->setString(ToOUString(text));
        Select(Any(box));
        return boxText;
    }
    std::string Click(const std::u16string& key) { return DesignerInOffice::Click(kPresentation, key); }
};

TEST_F(PresentationDesignerInOffice, TheSelectedBoxIsTranslatedLineByLineAndAFailureStopsTheRun) {
    Checked([&] {
        auto box = NewTextBox(u"Alpha\nBeta");
        EXPECT_EQ(Click(u"V4_EJTrans"), "");  // "対訳" until the user chooses
        EXPECT_EQ(ToU16(box->getString()), u"Alpha\n〔Alpha〕\nBeta\n〔Beta〕");
        EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"Alpha", u"Beta"}));

        EXPECT_EQ(Click(u"V4_TXOutputMode=訳のみ"), "");
        ScriptResults("2 0\n");
        box = NewTextBox(u"Alpha\nBeta\nGamma");
        EXPECT_NE(Click(u"V4_JETrans").find("翻訳処理中にエラーが発生しました。処理を中断します。"), std::string::npos);
        EXPECT_EQ(ToU16(box->getString()), u"〔Alpha〕\nBeta\nGamma");
        EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"Alpha", u"Beta"}));

        NewTextBox(u"Alpha");
        Select(Any());
        EXPECT_NE(Click(u"V4_EJTrans").find("翻訳したい文章を選択してください。"), std::string::npos);
        EXPECT_EQ(Sent(), std::vector<std::u16string>{});
    });
}

class SheetDesignerInOffice : public testing::DesignerInOffice {
protected:
    SheetDesignerInOffice() : DesignerInOffice({AddinHost::Excel}) {}

    // A new spreadsheet, hidden (a shown one brings a headless office down)
    // but the active component, so that the toolbar's command reaches it.
    void NewSheet() {
        CloseDocument();
        component_ = office::NewDocument(context_, "private:factory/scalc");
        Reference<css::frame::XModel> model(component_, UNO_QUERY_THROW);
        model->getCurrentController()->getFrame()->activate();
    }
    Reference<css::sheet::XSpreadsheet> Sheet() {
        Reference<css::sheet::XSpreadsheetDocument> document(component_, UNO_QUERY_THROW);
        return Reference<css::sheet::XSpreadsheet>(document->getSheets()->getByName(Ascii("Sheet1")), UNO_QUERY_THROW);
    }
    Reference<css::table::XCell> Cell(const char* name) {
        return Sheet()->getCellRangeByName(Ascii(name))->getCellByPosition(0, 0);
    }
    void SetText(const char* name, const std::u16string& text) {
        Reference<css::text::XText>(Cell(name), UNO_QUERY_THROW)->setString(ToOUString(text));
    }
    std::u16string Text(const char* name) { return ToU16(Reference<css::text::XText>(Cell(name), UNO_QUERY_THROW)->getString()); }
    void SelectCells(const char* name) { Select(Any(Sheet()->getCellRangeByName(Ascii(name)))); }
    std::string Click(const std::u16string& key) { return DesignerInOffice::Click(kSheet, key); }
};

TEST_F(SheetDesignerInOffice, TheCellsOfTheSelectionAreTranslatedOneByOne) {
    Checked([&] {
        NewSheet();
        for (const char* name : {"B2", "C2", "B3", "C3"}) SetText(name, u"cell " + ToU16(Ascii(name)));
        SelectCells("B2:D3");
        EXPECT_EQ(Click(u"V4_TXOutputMode=訳のみ"), "");
        EXPECT_EQ(Click(u"V4_EJTrans"), "");
        EXPECT_EQ(Text("B2"), u"〔cell B2〕");
        EXPECT_EQ(Text("C3"), u"〔cell C3〕");
        EXPECT_EQ(Text("D3"), u"");
        EXPECT_EQ(Calls("SetRange("), std::vector<std::u16string>{u"0, 4"});

        ScriptResults("3 0\n");
        NewSheet();
        for (const char* name : {"A1", "A2", "A3", "A4"}) SetText(name, u"cell " + ToU16(Ascii(name)));
        SelectCells("A1:A4");
        EXPECT_NE(Click(u"V4_EJTrans").find("翻訳中にエラーが発生しました"), std::string::npos);
        EXPECT_EQ(Text("A2"), u"〔cell A2〕");
        EXPECT_EQ(Text("A3"), u"cell A3");

        Reference<css::sheet::XSheetCellRangeContainer> two(
            Reference<css::lang::XMultiServiceFactory>(component_, UNO_QUERY_THROW)
                ->createInstance(Ascii("com.sun.star.sheet.SheetCellRanges")),
            UNO_QUERY_THROW);
        for (const char* name : {"A1", "A3"})
            two->addRangeAddress(Reference<css::sheet::XCellRangeAddressable>(Sheet()->getCellRangeByName(Ascii(name)),
                                                                             UNO_QUERY_THROW)
                                     ->getRangeAddress(),
                                 false);
        Select(Any(two));
        EXPECT_NE(Click(u"V4_EJTrans").find("選択範囲が複数存在しています"), std::string::npos);
    });
}

}  // namespace
}  // namespace mv::officeaddins
