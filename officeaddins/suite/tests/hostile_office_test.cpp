// Oversized input through the designers inside a real headless office: the
// run ends as it should and the office stays alive.

#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include "officeaddins/suite/tests/designer_in_office.h"
#include "platform/hosts/office/uno_client.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using office::ToOUString;
using testing::Checked;

rtl::OUString Ascii(const char* text) { return rtl::OUString::createFromAscii(text); }

class HostileInOffice : public testing::DesignerInOffice {
protected:
    HostileInOffice() : DesignerInOffice({AddinHost::Word, AddinHost::PowerPoint2002, AddinHost::Excel}) {}

    Reference<css::lang::XComponent> Shown(const char* factory) {
        CloseDocument();
        component_ = css::frame::Desktop::create(context_)->loadComponentFromURL(Ascii(factory), Ascii("_blank"), 0, {});
        return component_;
    }
    // Hidden (a shown spreadsheet brings a headless office down), but active.
    Reference<css::sheet::XSpreadsheet> NewSheet() {
        CloseDocument();
        component_ = office::NewDocument(context_, "private:factory/scalc");
        Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController()->getFrame()->activate();
        Reference<css::sheet::XSpreadsheetDocument> document(component_, UNO_QUERY_THROW);
        return Reference<css::sheet::XSpreadsheet>(document->getSheets()->getByName(Ascii("Sheet1")), UNO_QUERY_THROW);
    }
    bool OfficeAlive() { return link_->application().ActiveDocument() != nullptr; }
};

// Lines of 100 characters, `count` of them, joined by `separator`.
std::u16string Lines(int count, const char16_t* separator) {
    std::u16string text;
    const std::u16string line(100, u'a');
    for (int i = 0; i < count; ++i) text += (i ? separator : u"") + line;
    return text;
}

TEST_F(HostileInOffice, AMegabyteCellAndTextBoxRunToTheirEndAndAWholeSheetIsTooWide) {
    Checked([&] {
        {
            SCOPED_TRACE("a 1 MB cell");
            auto sheet = NewSheet();
            const std::u16string big(1 << 19, u'b');  // 1 MB in two-byte characters
            Reference<css::text::XText>(sheet->getCellByPosition(0, 0), UNO_QUERY_THROW)->setString(ToOUString(big));
            Select(Any(sheet->getCellRangeByName(Ascii("A1"))));
            EXPECT_EQ(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_EJTrans"), "");
            const auto text = Reference<css::text::XText>(sheet->getCellByPosition(0, 0), UNO_QUERY_THROW)->getString();
            EXPECT_EQ(text.getLength(), static_cast<sal_Int32>(big.size() + 2));
            EXPECT_TRUE(OfficeAlive());
        }
        {
            SCOPED_TRACE("the whole sheet with its first and last cells filled");
            auto sheet = NewSheet();
            auto all = sheet->getCellRangeByName(Ascii("A1:XFD1048576"));
            Reference<css::text::XText>(all->getCellByPosition(0, 0), UNO_QUERY_THROW)->setString(Ascii("first"));
            Reference<css::text::XText>(all->getCellByPosition(16383, 1048575), UNO_QUERY_THROW)->setString(Ascii("last"));
            Select(Any(all));
            Calls("");
            EXPECT_NE(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_EJTrans").find("翻訳対象となる選択範囲が広すぎます"),
                      std::string::npos);
            EXPECT_EQ(Calls(""), std::vector<std::u16string>{});  // no window at all
        }
        {
            SCOPED_TRACE("a 1 MB text box");
            auto document = Shown("private:factory/simpress");
            Reference<css::drawing::XShapes> page(
                Reference<css::drawing::XDrawPagesSupplier>(document, UNO_QUERY_THROW)->getDrawPages()->getByIndex(0),
                UNO_QUERY_THROW);
            Reference<css::drawing::XShape> box(Reference<css::lang::XMultiServiceFactory>(document, UNO_QUERY_THROW)
                                                    ->createInstance(Ascii("com.sun.star.drawing.TextShape")),
                                                UNO_QUERY_THROW);
            box->setSize(css::awt::Size(20000, 10000));
            page->add(box);
            Reference<css::text::XText>(box, UNO_QUERY_THROW)->setString(ToOUString(Lines(5000, u"\n")));
            Select(Any(box));
            EXPECT_EQ(Click(u"PiloPowerPoint2002.PiloTXPPTDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloPowerPoint2002.PiloTXPPTDesigner", u"V4_EJTrans"), "");
            EXPECT_EQ(Sent().size(), 5000u);
            const auto text = Reference<css::text::XText>(box, UNO_QUERY_THROW)->getString();
            EXPECT_EQ(text.getLength(), 5000 * 102 + 4999);
            EXPECT_TRUE(OfficeAlive());
        }
        {
            SCOPED_TRACE("a 2 MB paragraph after a short one");
            Reference<css::text::XTextDocument> document(Shown("private:factory/swriter"), UNO_QUERY_THROW);
            auto text = document->getText();
            text->setString(Ascii("Short."));
            text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            text->insertString(text->getEnd(), ToOUString(std::u16string(1 << 20, u'c')), false);
            auto all = document->getText()->createTextCursor();
            all->gotoEnd(true);
            Select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
            EXPECT_NE(Click(u"PiloWord.PiloTXWordDesigner", u"V4_EJTrans")
                          .find("段落のサイズが大きすぎます。翻訳実行できる１段落のサイズは８Ｋバイトまでです。"),
                      std::string::npos);
            EXPECT_EQ(Sent(), std::vector<std::u16string>{u"Short."});
            EXPECT_TRUE(OfficeAlive());
        }
    });
}

}  // namespace
}  // namespace mv::officeaddins
