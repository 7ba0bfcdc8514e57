/*
 * Presents the active sheet of one spreadsheet document as the office model's application,
 * workbook and cell ranges. Control runs from the factory to the application, which checks the
 * document and captures a SheetView, and on to a workbook and its ranges, which carry copies of
 * that view. Ranges are stored as UNO's 0-based inclusive block addresses, while rows and columns
 * in the model's interface count from 1, so each crossing adds or subtracts one. A view is a
 * snapshot: workbooks and ranges already handed out keep their sheet when the user switches to
 * another.
 */
#include "platform/hosts/office/uno_spreadsheet.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hosts/office/uno_errors.h"
#include "platform/hosts/office/uno_text.h"

namespace mv::office {

namespace {

namespace css = com::sun::star;
using css::table::CellRangeAddress;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// Widening char by char is enough because decimal digits and the minus sign are ASCII.
std::u16string Number(std::int64_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// A text that reads wholly as a decimal number, as typing it would give a
// number; the C locale's form only, never a formula.
bool ReadsAsNumber(const std::u16string& text, double* number) {
    // An empty text is refused here, since strtod would consume nothing and the end check below
    // would then pass with 0.
    if (text.empty() || text.size() > 64) return false;
    std::string ascii;
    for (char16_t c : text) {
        // The character filter runs before strtod because strtod alone would also take leading
        // spaces, "inf", "nan" and hexadecimal such as "0x10".
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
        ascii += static_cast<char>(c);
    }
    char* end = nullptr;
    errno = 0;
    *number = std::strtod(ascii.c_str(), &end);
    // The whole text must be consumed: "1-2" passes the filter, but strtod stops after "1", so it
    // stays text. A range error such as "1e999" sets errno and is also kept as text. `number` may
    // have been written even when the result is false.
    return end == ascii.c_str() + ascii.size() && errno == 0 && std::isfinite(*number);
}

// The references are counted, so a range holding a copy stays usable after its workbook is gone.
// The two maxima are sizes, which makes them the last valid 1-based row and column and the first
// invalid 0-based ones.
struct SheetView {
    Reference<css::frame::XController> controller;
    Reference<css::sheet::XSpreadsheet> sheet;
    std::int64_t max_row = 0;
    std::int64_t max_column = 0;
};

// One or more blocks on the view's sheet. Address, position, value and activation use the first
// block alone; Count covers them all. The blocks must not be empty, as at(0) throws otherwise;
// Selection returns nullptr rather than build such a range. A block's own sheet index is not
// consulted.
class UnoCellRange : public CellRange {
public:
    UnoCellRange(SheetView view, std::vector<CellRangeAddress> blocks) : view_(std::move(view)), blocks_(std::move(blocks)) {}

    int AreasCount() override { return static_cast<int>(blocks_.size()); }

    // Gives the first block in R1C1 form. StartRow 1, EndRow 3, StartColumn 0, EndColumn 1 becomes
    // "R2C1:R4C2", and a single cell is written without the colon part.
    std::u16string Address() override {
        const CellRangeAddress& b = blocks_.at(0);
        const std::int64_t top = b.StartRow + 1, bottom = b.EndRow + 1, left = b.StartColumn + 1, right = b.EndColumn + 1;
        // Full-width blocks are tested first, so a selection of the entire sheet is written as
        // rows, "R1:R" and the last row, not as columns.
        if (left == 1 && right == view_.max_column) {
            return top == bottom ? u"R" + Number(top) : u"R" + Number(top) + u":R" + Number(bottom);
        }
        if (top == 1 && bottom == view_.max_row) {
            return left == right ? u"C" + Number(left) : u"C" + Number(left) + u":C" + Number(right);
        }
        std::u16string first = u"R" + Number(top) + u"C" + Number(left);
        if (top == bottom && left == right) return first;
        return first + u":R" + Number(bottom) + u"C" + Number(right);
    }

    std::int64_t Row() override { return blocks_.at(0).StartRow + 1; }
    std::int64_t Column() override { return blocks_.at(0).StartColumn + 1; }

    // Sums block by block, so a cell lying in two overlapping blocks counts twice.
    std::int64_t Count() override {
        std::int64_t count = 0;
        for (const CellRangeAddress& b : blocks_) count += Cells(b);
        return count;
    }
    std::int64_t FirstAreaCount() override { return Cells(blocks_.at(0)); }

    // Row and column are 1-based offsets from the first block's top left and may reach outside the
    // block, but not outside the sheet. With StartRow 4, row 2 gives r = 5, which is sheet row 6;
    // row 0 gives the row above the block.
    std::unique_ptr<CellRange> Cells(std::int64_t row, std::int64_t column) override {
        CellRangeAddress cell = blocks_.at(0);
        const std::int64_t r = cell.StartRow + row - 1, c = cell.StartColumn + column - 1;
        if (r < 0 || c < 0 || r >= view_.max_row || c >= view_.max_column) {
            throw OfficeError(OfficeErrorKind::IndexOutOfBounds, "the cell lies outside the sheet");
        }
        // Narrowing is safe only after the bounds check above, which ran on the 64-bit values.
        cell.StartRow = cell.EndRow = static_cast<sal_Int32>(r);
        cell.StartColumn = cell.EndColumn = static_cast<sal_Int32>(c);
        return std::make_unique<UnoCellRange>(view_, std::vector<CellRangeAddress>{cell});
    }

    std::unique_ptr<CellRange> LastCell() override {
        return Guarded([&] {
            Reference<css::sheet::XSheetCellCursor> cursor = view_.sheet->createCursor();
            // False moves the cursor without extending it, leaving it on the single last used
            // cell.
            Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
            CellRangeAddress last = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
            return std::make_unique<UnoCellRange>(view_, std::vector<CellRangeAddress>{last});
        });
    }

    CellValue Value() override {
        return Guarded([&] {
            Reference<css::table::XCell> cell = TopLeft();
            CellValue value;
            switch (cell->getType()) {
                case css::table::CellContentType_EMPTY:
                    return value;
                case css::table::CellContentType_VALUE:
                    value.kind = CellValue::Kind::Number;
                    value.number = cell->getValue();
                    return value;
                case css::table::CellContentType_FORMULA: {
                    // Stays 0 if the property yields no integer, in which case the formula is read
                    // as text below.
                    sal_Int32 result = 0;
                    Reference<css::beans::XPropertySet>(cell, UNO_QUERY_THROW)
                            ->getPropertyValue(rtl::OUString::createFromAscii("FormulaResultType2")) >>= result;
                    if (result == css::sheet::FormulaResult::VALUE) {
                        value.kind = CellValue::Kind::Number;
                        value.number = cell->getValue();
                        return value;
                    }
                    // A formula whose result is not a number, such as a text or an error, is
                    // reported by its displayed string.
                    break;
                }
                default:
                    break;
            }
            value.kind = CellValue::Kind::Text;
            value.text = ToU16(Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->getString());
            // A formula that yields an empty string therefore reads as Empty; HasFormula still
            // tells it from a blank cell.
            if (value.text.empty()) value.kind = CellValue::Kind::Empty;
            return value;
        });
    }

    bool HasFormula() override {
        return Guarded([&] { return TopLeft()->getType() == css::table::CellContentType_FORMULA; });
    }

    // Writes to the top left cell only, whatever the size of the range. Text such as "=A1" goes
    // through setString, which stores it literally instead of parsing a formula.
    void SetValue(const std::u16string& text) override {
        Guarded([&] {
            Reference<css::table::XCell> cell = TopLeft();
            double number = 0;
            if (ReadsAsNumber(text, &number)) {
                cell->setValue(number);
            } else {
                Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->setString(ToOUString(text));
                // Text of several lines: the row grows to show them all, as typing them would make it.
                if (text.find_first_of(u"\r\n") != std::u16string::npos) {
                    // The cell is queried as a one-cell range, so getRows covers just its own row.
                    Reference<css::table::XColumnRowRange> lines(cell, UNO_QUERY_THROW);
                    Reference<css::beans::XPropertySet>(lines->getRows(), UNO_QUERY_THROW)
                        ->setPropertyValue(rtl::OUString::createFromAscii("OptimalHeight"), css::uno::Any(true));
                }
            }
        });
    }

    // Selects the top left cell alone, replacing the view's current selection.
    void Activate() override {
        Guarded([&] {
            Reference<css::view::XSelectionSupplier> supplier(view_.controller, UNO_QUERY_THROW);
            supplier->select(css::uno::Any(Reference<css::table::XCellRange>(TopLeft(), UNO_QUERY_THROW)));
        });
    }

private:
    // Both ends are inclusive, hence the + 1. The casts come before the arithmetic because a sheet
    // of 1,048,576 rows by 16,384 columns has 17,179,869,184 cells, more than 32 bits hold.
    static std::int64_t Cells(const CellRangeAddress& b) {
        return (static_cast<std::int64_t>(b.EndRow) - b.StartRow + 1) * (static_cast<std::int64_t>(b.EndColumn) - b.StartColumn + 1);
    }
    Reference<css::table::XCell> TopLeft() {
        const CellRangeAddress& b = blocks_.at(0);
        return view_.sheet->getCellByPosition(b.StartColumn, b.StartRow);
    }

    SheetView view_;
    std::vector<CellRangeAddress> blocks_;
};

class UnoWorkbook : public Workbook {
public:
    explicit UnoWorkbook(SheetView view) : view_(std::move(view)) {}

    // Returns nullptr when what is selected is not cells, for example a drawing object.
    std::unique_ptr<CellRange> Selection() override {
        return Guarded([&]() -> std::unique_ptr<CellRange> {
            Reference<css::view::XSelectionSupplier> supplier(view_.controller, UNO_QUERY_THROW);
            Reference<css::uno::XInterface> selection(supplier->getSelection(), UNO_QUERY);
            std::vector<CellRangeAddress> blocks;
            // A multiple selection is asked for first and keeps its blocks in the order UNO lists
            // them, which decides the block that Address and Value use. A single range or cell
            // takes the second branch.
            if (Reference<css::sheet::XSheetCellRanges> ranges{selection, UNO_QUERY}; ranges.is()) {
                const css::uno::Sequence<CellRangeAddress> addresses = ranges->getRangeAddresses();
                blocks.assign(addresses.begin(), addresses.end());
            } else if (Reference<css::sheet::XCellRangeAddressable> range{selection, UNO_QUERY}; range.is()) {
                blocks.push_back(range->getRangeAddress());
            }
            if (blocks.empty()) return nullptr;
            return std::make_unique<UnoCellRange>(view_, std::move(blocks));
        });
    }

    std::unique_ptr<CellRange> UsedRange() override {
        return Guarded([&] {
            Reference<css::sheet::XSheetCellCursor> cursor = view_.sheet->createCursor();
            Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
            // The order and the flags matter: the first call collapses the cursor to the start,
            // the second extends it to the end. With false in both, only the last cell would
            // remain.
            used->gotoStartOfUsedArea(false);
            used->gotoEndOfUsedArea(true);
            CellRangeAddress area = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
            return std::make_unique<UnoCellRange>(view_, std::vector<CellRangeAddress>{area});
        });
    }

    std::int64_t MaxRow() override { return view_.max_row; }
    std::int64_t MaxColumn() override { return view_.max_column; }

private:
    SheetView view_;
};

class UnoSpreadsheetApplication : public SpreadsheetApplication {
public:
    explicit UnoSpreadsheetApplication(Reference<css::lang::XComponent> document) : document_(std::move(document)) {}

    // Captures a fresh view on each call, so callers see a changed active sheet by asking again.
    std::unique_ptr<Workbook> ActiveWorkbook() override {
        return Guarded([&]() -> std::unique_ptr<Workbook> {
            // Querying an empty document gives an empty reference, so this one test covers both no
            // document and one of another kind.
            Reference<css::lang::XServiceInfo> info(document_, UNO_QUERY);
            if (!info.is() || !info->supportsService(rtl::OUString::createFromAscii("com.sun.star.sheet.SpreadsheetDocument"))) {
                return nullptr;
            }
            SheetView view;
            view.controller = Reference<css::frame::XModel>(document_, UNO_QUERY_THROW)->getCurrentController();
            // A plain query, not a throwing one: without a controller, or with one that shows no
            // sheets, the result is nullptr.
            Reference<css::sheet::XSpreadsheetView> sheets(view.controller, UNO_QUERY);
            if (!sheets.is()) return nullptr;
            view.sheet = sheets->getActiveSheet();
            Reference<css::table::XColumnRowRange> extent(view.sheet, UNO_QUERY_THROW);
            view.max_row = extent->getRows()->getCount();
            view.max_column = extent->getColumns()->getCount();
            return std::make_unique<UnoWorkbook>(std::move(view));
        });
    }

private:
    Reference<css::lang::XComponent> document_;
};

}  // namespace

// Accepts any document, even an empty one, as nothing is checked until ActiveWorkbook is called.
std::unique_ptr<SpreadsheetApplication> MakeUnoSpreadsheetApplication(const Reference<css::lang::XComponent>& document) {
    return std::make_unique<UnoSpreadsheetApplication>(document);
}

}  // namespace mv::office
