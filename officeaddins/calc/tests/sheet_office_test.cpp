// The spreadsheet add-in's runs against a real headless office: fixtures are
// made through the office, saved as .xlsx and reopened from the file.
#include <gtest/gtest.h>

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include "officeaddins/calc/sheet_translation.h"
#include "officeaddins/calc/tests/recording_window.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_spreadsheet.h"
#include "platform/hosts/office/uno_text.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::calc {
namespace {

using namespace std::chrono_literals;
namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using office::ToOUString;
using office::ToU16;

class RecordingMessages : public AddinMessages {
public:
    void ShowMessage(const std::u16string& text) override { shown.push_back(text); }
    std::vector<std::u16string> shown;
};

// Each test gets its own office process and profile. The helpers go through document_ on each call
// instead of keeping sheet or cell references, because Reopen replaces the document and would
// leave such references pointing into a closed one.
class SheetInOffice : public ::testing::Test {
protected:
    void SetUp() override {
        office_.Start();
        (void)office_.Connect(120s);
        context_ = office::ConnectUnoContext(office_.port());
    }
    void TearDown() override {
        // The document and the context are references into the office process, so they are given
        // up while it is still running.
        CloseDocument();
        context_.clear();
        office_.Stop();
    }

    Reference<css::sheet::XSpreadsheet> Sheet() {
        Reference<css::sheet::XSpreadsheetDocument> spreadsheet(document_, UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
        return Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(0), UNO_QUERY_THROW);
    }
    Reference<css::table::XCell> Cell(const char* name) {
        Reference<css::table::XCellRange> range(Sheet()->getCellRangeByName(rtl::OUString::createFromAscii(name)));
        // The position is relative to the named range, not to the sheet, so (0, 0) is the named
        // cell itself.
        return range->getCellByPosition(0, 0);
    }
    void SetText(const char* name, const std::u16string& text) {
        // setString enters the string as text without parsing it, so a fixture text cannot turn
        // into a number or a formula. Numbers and formulas are set through setValue and setFormula
        // instead.
        Reference<css::text::XTextRange>(Cell(name), UNO_QUERY_THROW)->setString(ToOUString(text));
    }
    std::u16string Text(const char* name) {
        return ToU16(Reference<css::text::XTextRange>(Cell(name), UNO_QUERY_THROW)->getString());
    }
    Reference<css::view::XSelectionSupplier> View() {
        // The selection belongs to the view and not to the document model, so it is reached
        // through the current controller. The query throws if there is none.
        return Reference<css::view::XSelectionSupplier>(
            Reference<css::frame::XModel>(document_, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY_THROW);
    }
    // Gives the cell the standard format of a kind (css::util::NumberFormat).
    void Format(const char* name, sal_Int16 kind) {
        Reference<css::util::XNumberFormatsSupplier> supplier(document_, UNO_QUERY_THROW);
        Reference<css::util::XNumberFormatTypes> types(supplier->getNumberFormats(), UNO_QUERY_THROW);
        // An empty Locale stands for the office's default locale.
        const sal_Int32 format = types->getStandardFormat(kind, css::lang::Locale());
        Reference<css::beans::XPropertySet>(Cell(name), UNO_QUERY_THROW)
            ->setPropertyValue(rtl::OUString::createFromAscii("NumberFormat"), css::uno::Any(format));
    }
    sal_Int16 FormatType(const char* name) {
        // Extracting from an Any leaves the variable as it was when the type does not fit, so it
        // needs a defined start value.
        sal_Int32 format = 0;
        Reference<css::beans::XPropertySet>(Cell(name), UNO_QUERY_THROW)
                ->getPropertyValue(rtl::OUString::createFromAscii("NumberFormat")) >>= format;
        Reference<css::util::XNumberFormatsSupplier> supplier(document_, UNO_QUERY_THROW);
        sal_Int16 type = 0;
        // Type is a set of flags, so a format read back from a file can carry more bits than the
        // kind it was made from.
        supplier->getNumberFormats()->getByKey(format)->getPropertyValue(rtl::OUString::createFromAscii("Type")) >>= type;
        return type;
    }
    // A row's height in 1/100 mm.
    sal_Int32 RowHeight(sal_Int32 row) {
        Reference<css::table::XColumnRowRange> lines(Sheet(), UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> rows(lines->getRows(), UNO_QUERY_THROW);
        sal_Int32 height = 0;
        Reference<css::beans::XPropertySet>(rows->getByIndex(row), UNO_QUERY_THROW)
                ->getPropertyValue(rtl::OUString::createFromAscii("Height")) >>= height;
        return height;
    }
    void Select(const char* name) {
        View()->select(css::uno::Any(Sheet()->getCellRangeByName(rtl::OUString::createFromAscii(name))));
    }
    std::u16string Selected() {
        Reference<css::sheet::XCellRangeAddressable> range(View()->getSelection(), UNO_QUERY_THROW);
        const css::table::CellRangeAddress a = range->getRangeAddress();
        // Gives only the top left cell of the selection, and only for columns A to Z. Column 2 and
        // row 19, both counted from 0, become "C20".
        return std::u16string{static_cast<char16_t>(u'A' + a.StartColumn)} + ToU16(rtl::OUString::number(a.StartRow + 1));
    }
    // Saves the document as .xlsx and opens the file again.
    void Reopen(const char* name) {
        const std::filesystem::path file = temp_ / name;
        // The third argument is the name of the office's export filter for .xlsx. Going through
        // the file means the later checks see what the format keeps, not just what the office
        // holds in memory.
        office::StoreDocument(document_, file, "Calc MS Excel 2007 XML");
        CloseDocument();
        document_ = office::LoadDocument(context_, file);
    }
    void CloseDocument() {
        // Nothing is open when a test fails before making its document, and TearDown still calls
        // this.
        if (!document_.is()) return;
        try {
            // Passing true hands ownership to whoever vetoes the closing, who must then close the
            // document later. An exception is swallowed so that TearDown still reaches the
            // stopping of the office.
            Reference<css::util::XCloseable>(document_, UNO_QUERY_THROW)->close(true);
        } catch (...) {
        }
        document_.clear();
    }
    void Run(bool bilingual = false, Direction direction = Direction::EnglishToJapanese) {
        // Built anew for each run because it is bound to the document open now. window_ and
        // messages_ live on, so their records add up over several runs until the test resets them.
        auto application = office::MakeUnoSpreadsheetApplication(document_);
        PiloExcel_XModule(*application, window_, messages_).TranslateSheetSelection(bilingual, direction);
    }

    mv::testing::TempDir temp_;
    // Takes its profile folder from temp_, so temp_ has to be declared before it.
    office::OfficeSupervisor office_{temp_ / "profile"};
    Reference<css::uno::XComponentContext> context_;
    Reference<css::lang::XComponent> document_;
    testing::RecordingWindow window_;
    RecordingMessages messages_;
};

TEST_F(SheetInOffice, ColumnsInsideTheUsedAreaFormulasAndBilingual) {
    document_ = office::NewDocument(context_, "private:factory/scalc");
    // Rows 3 to 20 in two columns make 18 * 2 = 36 cells, the total that the range, the position
    // and the steps must show below. Four of them (C5, C6, C8 and C9) become a formula or a
    // number, which leaves 32 texts for the window.
    for (int row = 3; row <= 20; ++row) {
        for (const char* column : {"B", "C"}) {
            const std::string name = column + std::to_string(row);
            SetText(name.c_str(), u"cell " + ToU16(rtl::OUString::createFromAscii(name.c_str())));
        }
    }
    // Its result depends on two cells the run must leave alone: 2.5 * 2 + 1 = 6. A changed C6 or
    // C9 would show up here as well.
    Cell("C5")->setFormula(rtl::OUString::createFromAscii("=C6*2+C9"));
    Cell("C6")->setValue(2.5);
    SetText("C7", u"");
    Cell("C8")->setValue(46372);  // 2026-12-16
    Format("C8", css::util::NumberFormat::DATE);
    Reopen("fixture.xlsx");
    // A truth value comes back from the file as a formula: this one is typed.
    Cell("C9")->setValue(1);
    Format("C9", css::util::NumberFormat::LOGICAL);
    // Whole columns are selected, but the work is cut to the used area B3:C20. Column D is empty
    // and adds nothing to the 36.
    Select("B:D");

    // Makes each translation start with an equals sign, which a cell would take for a formula if
    // the result were entered like typed input.
    window_.prefix = u"=";
    Run();
    EXPECT_EQ(window_.calls, (std::vector<std::string>{"Create 0", "Show -1", "SetRange 0 36", "SetStep 1",
                                                       "SetPos 36", "Release"}));
    EXPECT_EQ(window_.steps, 36);
    // The formula, the number, the date and the truth value cost no call;
    // the empty cell costs the fixed sentence.
    EXPECT_EQ(window_.texts.size(), 32u);
    EXPECT_EQ(window_.texts.at(0), u"cell B3");
    EXPECT_EQ(window_.texts.at(1), u"cell C3");
    EXPECT_EQ(std::count(window_.texts.begin(), window_.texts.end(), u"This is a pen."), 1);
    // The run moves the selection along with its work and leaves it on the last cell.
    EXPECT_EQ(Selected(), u"C20");
    EXPECT_TRUE(messages_.shown.empty());
    // A truth value is the number 1 or 0 under a logical format, so type, value and format must
    // all survive for it to remain one.
    EXPECT_EQ(Cell("C9")->getType(), css::table::CellContentType_VALUE);
    EXPECT_EQ(Cell("C9")->getValue(), 1);
    EXPECT_EQ(FormatType("C9"), css::util::NumberFormat::LOGICAL);

    Reopen("translated.xlsx");
    EXPECT_EQ(Text("B3"), u"=〔cell B3〕");  // text, never a formula
    EXPECT_EQ(Cell("B3")->getType(), css::table::CellContentType_TEXT);
    EXPECT_EQ(Text("C20"), u"=〔cell C20〕");
    EXPECT_EQ(ToU16(Cell("C5")->getFormula()), u"=C6*2+C9");
    EXPECT_EQ(Cell("C5")->getValue(), 6);
    EXPECT_EQ(Cell("C6")->getType(), css::table::CellContentType_VALUE);
    EXPECT_EQ(Cell("C6")->getValue(), 2.5);
    EXPECT_EQ(Cell("C8")->getType(), css::table::CellContentType_VALUE);
    EXPECT_EQ(Cell("C8")->getValue(), 46372);
    // Masked with DATE because the format that comes back from the file may have further flags
    // set.
    EXPECT_EQ(FormatType("C8") & css::util::NumberFormat::DATE, css::util::NumberFormat::DATE);
    // C7 did cost a window call, but the answer to the fixed sentence is not written, so the cell
    // stays empty. D3 was selected but lies outside the used area, and A3 was not selected.
    EXPECT_EQ(Text("C7"), u"");
    EXPECT_EQ(Text("D3"), u"");
    EXPECT_EQ(Text("A3"), u"");

    // Bilingual, Japanese to English, one cell; a number stays a number.
    Select("B3:B4");
    // Drops the "=" prefix together with the records of the first run, so texts below holds this
    // run only.
    window_ = testing::RecordingWindow();
    Cell("B4")->setValue(7);
    SetText("B3", u"りんご");
    Run(true, Direction::JapaneseToEnglish);
    EXPECT_EQ(Text("B3"), u"りんご\n〔りんご〕");
    // Its row grew to show both lines.
    EXPECT_GT(RowHeight(2), RowHeight(9) * 3 / 2);
    EXPECT_EQ(Cell("B4")->getType(), css::table::CellContentType_VALUE);
    EXPECT_EQ(Cell("B4")->getValue(), 7);
    EXPECT_EQ(window_.texts, std::vector<std::u16string>{u"りんご"});

    // A text whose translation reads as a number is stored as a number.
    Select("B3");
    window_ = testing::RecordingWindow();
    // Replaces only the translation and answers 42 to whatever text it gets. Unlike the results
    // starting with "=" above, this one must end up as a value. The run is not bilingual, so it
    // replaces both lines left in B3.
    struct Numeric : testing::RecordingWindow {
        std::int32_t TranslateByTransWindow(const std::u16string&, std::u16string& translated) override {
            translated = u"42";
            return 1;
        }
    } numeric;
    auto application = office::MakeUnoSpreadsheetApplication(document_);
    PiloExcel_XModule(*application, numeric, messages_).TranslateSheetSelection(false, Direction::EnglishToJapanese);
    EXPECT_EQ(Cell("B3")->getType(), css::table::CellContentType_VALUE);
    EXPECT_EQ(Cell("B3")->getValue(), 42);
}

TEST_F(SheetInOffice, MessagesAndPanelText) {
    document_ = office::NewDocument(context_, "private:factory/scalc");
    Select("B2:C3");
    Run();
    EXPECT_EQ(messages_.shown, std::vector<std::u16string>{kNothingToTranslate});  // an empty sheet

    SetText("A1", u"apple");
    SetText("B2", u"pear");
    // With A1 and B2 filled the used area is A1:B2, so this selection has no cell in common with
    // it.
    Select("D1:E5");
    messages_.shown.clear();
    Run();
    EXPECT_EQ(messages_.shown, std::vector<std::u16string>{kNothingToTranslate});  // right of the used area

    // A selection of separate areas is an object of its own, created by the document's service
    // factory. The false passed to addRangeAddress keeps the ranges from being merged.
    Reference<css::sheet::XSheetCellRangeContainer> two(
        Reference<css::lang::XMultiServiceFactory>(document_, UNO_QUERY_THROW)
            ->createInstance(rtl::OUString::createFromAscii("com.sun.star.sheet.SheetCellRanges")),
        UNO_QUERY_THROW);
    two->addRangeAddress(Reference<css::sheet::XCellRangeAddressable>(Sheet()->getCellRangeByName("A1"), UNO_QUERY_THROW)->getRangeAddress(), false);
    two->addRangeAddress(Reference<css::sheet::XCellRangeAddressable>(Sheet()->getCellRangeByName("C3"), UNO_QUERY_THROW)->getRangeAddress(), false);
    View()->select(css::uno::Any(two));
    messages_.shown.clear();
    Run();
    EXPECT_EQ(messages_.shown, std::vector<std::u16string>{kSeveralAreas});

    // The whole sheet with a value in its last cell: too many cells.
    SetText("XFD1048576", u"last");
    // The value in the last cell stretches the used area over the whole sheet, so cutting the
    // selection to it no longer helps. That leaves 1048576 * 16384 = 17179869184 cells, more than
    // a 32-bit count can hold.
    Select("A1:XFD1048576");
    messages_.shown.clear();
    Run();
    EXPECT_EQ(messages_.shown, std::vector<std::u16string>{kTooLarge});
    // Holds for the four refused runs together: the selection is checked before a window is
    // created.
    EXPECT_TRUE(window_.calls.empty());

    auto application = office::MakeUnoSpreadsheetApplication(document_);
    PiloExcel_XModule module(*application, window_, messages_);
    Select("B2");
    EXPECT_EQ(module.GetSelectedCellText(), u"pear");
    EXPECT_EQ(Selected(), u"B2");
    // The panel takes the text of a single cell; a larger selection gives an empty string even
    // though A1 and B2 have text.
    Select("A1:B2");
    EXPECT_EQ(module.GetSelectedCellText(), u"");

    // An application without a document can be built, and it is the run that reports the absence.
    auto nothing = office::MakeUnoSpreadsheetApplication(nullptr);
    messages_.shown.clear();
    PiloExcel_XModule(*nothing, window_, messages_).TranslateSheetSelection(false, Direction::EnglishToJapanese);
    EXPECT_EQ(messages_.shown, std::vector<std::u16string>{kNoWorkbook});
}

}  // namespace
}  // namespace mv::officeaddins::calc
